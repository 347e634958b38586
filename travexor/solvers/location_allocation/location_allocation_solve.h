#pragma once

#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/location_allocation/location_allocation_settings.h"

namespace kovu::la {

/// Reads Facilities and DemandPoints, measures every pair with an internal cost-matrix solve, runs the heuristic of
/// the problem type and writes LALines, Facilities and DemandPoints.
void SolveContext(SolveSession& session, const LocationAllocationSettings& settings);

}  // namespace kovu::la
