#pragma once

#include "travexor/gptools/analysis/solve/service_request.h"
#include "travexor/interfaces/solver.h"

// The parameters that only one kind of task has, after those that every task shares.

namespace kovu {

struct KindRequest {
  const ServiceRequestInputs& inputs;
  TaskRequest& request;
  IRZSolver& solver;
  const NetworkDescription& network;
  /// The attributes of the travel mode that the solver has applied; empty, in units 0, when it has none.
  const TravelModeAttributeUnits& applied;
};

void BuildRouteTaskParameters(const KindRequest& kind);
void BuildClosestFacilityTaskParameters(const KindRequest& kind);
void BuildServiceAreaTaskParameters(const KindRequest& kind);
void BuildODCostMatrixTaskParameters(const KindRequest& kind);
void BuildLocationAllocationTaskParameters(const KindRequest& kind);

}  // namespace kovu
