#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Copies a network into a file database with its chains of edges joined, and writes beside the database which
/// dissolved edge holds each original edge. The output network is created, not built.
class GPRZDissolveNetwork final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZDissolveNetwork, L"GPRZDissolveNetwork", ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  static constexpr std::wstring_view kNetwork = L"in_network_dataset";
  static constexpr std::wstring_view kWorkspace = L"out_workspace_location";
  static constexpr std::wstring_view kOutput = L"out_network_dataset";
};

}  // namespace kovu
