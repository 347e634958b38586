#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"
#include "travexor/interfaces/directions_engine.h"

namespace kovu {

/// SolveVehicleRoutingProblem: a whole vehicle routing problem given as tables, solved on a network dataset without an
/// analysis layer. It writes the unassigned stops, the stops, the routes and the directions into a workspace, and
/// route data into an archive when asked.
///
/// A solve that fails or is partial still writes its outputs, and solve_succeeded says how it went; only a cancelled
/// solve, a failure before the solve and a failure to write an output end the run.
class GPRZVehicleRoutingProblem final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZVehicleRoutingProblem, L"GPRZVehicleRoutingProblem", ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void UpdateParameters(gp::Parameters& parameters, gp::Environment& environment) override;
  void UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  /// Made when directions are first needed, and kept: it holds the texts of directions.
  IRZDirectionsEngine& DirectionsEngine();

  Ref<IRZDirectionsEngine> directions_engine_;
};

}  // namespace kovu
