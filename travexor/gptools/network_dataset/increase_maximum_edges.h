#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids.h"

namespace kovu {

/// Lets the turns of a turn feature class span more edges.
class GPRZIncreaseMaximumEdges final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZIncreaseMaximumEdges, L"GPRZIncreaseMaximumEdges", ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  enum { kTurns, kMaximum, kOutput };
};

}  // namespace kovu
