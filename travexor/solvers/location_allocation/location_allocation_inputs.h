#pragma once

#include <vector>

#include "travexor/location_allocation/problem.h"
#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/location_allocation/location_allocation_settings.h"

namespace kovu::la {

/// The rows of Facilities and DemandPoints that passed their checks, as a problem without costs: facility i of the
/// problem is facilities.records[i], demand point d is demand.records[d].
struct Inputs {
  ClassLocations facilities;
  ClassLocations demand;
  location_allocation::Problem problem;

  bool HasDemandWithoutCutoff() const;
};

/// Fails when a row is refused and invalid locations are not ignored, or when the problem cannot be solved as asked.
Inputs ReadInputs(SolveSession& session, const LocationAllocationSettings& settings);

}  // namespace kovu::la
