#pragma once

#include <string_view>

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_values.h"

namespace kovu {

/// Lets the turns of a turn feature class span more edges.
class GPRZIncreaseMaximumEdges final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZIncreaseMaximumEdges, L"GPRZIncreaseMaximumEdges", ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  static constexpr std::wstring_view kTurns = L"in_turn_features";
  static constexpr std::wstring_view kMaximum = L"maximum_edges";
  static constexpr std::wstring_view kOutput = L"out_turn_features";
};

}  // namespace kovu
