#pragma once

#include "travexor/location_allocation/heuristics.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/location_allocation/location_allocation_log.h"
#include "travexor/solvers/location_allocation/location_allocation_settings.h"

namespace kovu::la {

/// The heuristic's iterations and search settings for the problem, from the user's settings.
location_allocation::SolveSettings ReadHeuristicSettings(const location_allocation::Problem& problem);

/// Reads Facilities and DemandPoints, measures every pair with an internal cost-matrix solve, runs the heuristic of
/// the problem type and writes LALines, Facilities and DemandPoints; and the solver's log when the settings ask for it.
void SolveContext(SolveSession& session, const LocationAllocationSettings& settings, LocationAllocationLog& log);

}  // namespace kovu::la
