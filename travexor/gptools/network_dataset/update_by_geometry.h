#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Finds again, from each turn's line and the current shapes of the streets, the edges that the turns of a turn
/// feature class pass. Turns that no way along the edges follows are listed and left as they were.
class GPRZUpdateByGeometry final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZUpdateByGeometry, L"GPRZUpdateByGeometry", ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  static constexpr std::wstring_view kTurns = L"in_turn_features";
  static constexpr std::wstring_view kOutput = L"out_turn_features";
};

}  // namespace kovu
