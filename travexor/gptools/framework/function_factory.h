/*
 * Offers the tools of the tool table to the geoprocessing framework under the alias rz. A tool is
 * made in two steps: GetFunctionName finds its row by name, and GetFunction creates an object from
 * the class ID in that row. The factory keeps no state, so listing and lookup draw on the same
 * rows.
 */
#pragma once

#include "platform/com/class_registry.h"
#include "travexor/base/unknown.h"
#include "travexor/gptools/framework/tool_table.h"
#include "travexor/gptools/framework/toolbox_messages.h"
#include "travexor/interfaces/class_ids/gp_values.h"

namespace kovu {

/// The module's toolbox. All that it knows comes from the tool table.
class GPRZFunctionFactory final : public Implements<Unknown, gp::IGPFunctionFactory> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZFunctionFactory, L"GPRZFunctionFactory", ErrorSource::kNone};

  std::wstring_view Name() const override { return Message::ToolboxName; }
  std::wstring_view Alias() const override { return L"rz"; }
  std::vector<gp::GPName> GetFunctionNames() const override { return ToolTable(); }
  gp::GPName GetFunctionName(std::wstring_view name) const override { return FindNameRow(ToolTable(), name); }
  Ref<gp::Tool> GetFunction(std::wstring_view name) const override {
    return Create<gp::Tool>(GetFunctionName(name).class_id);
  }
};

}  // namespace kovu
