#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"
#include "travexor/interfaces/directions_engine.h"

namespace kovu {

/// Writes the turn-by-turn directions of a layer's routes to a file, solving the layer first if need be.
class GPRZDirections final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZDirections, L"GPRZDirections", ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  IRZDirectionsEngine& Engine();

  Ref<IRZDirectionsEngine> engine_;
};

}  // namespace kovu
