#pragma once

#include <cstdint>

#include "travexor/solvers/vehicle_routing/internal_routes.h"
#include "travexor/solvers/vehicle_routing/vrp_inputs.h"
#include "travexor/vrp/engine/solution.h"

namespace kovu::vrp {

/// The bits of the ViolatedConstraint codes that the engine's flags stand for; code 9 has no flag.
uint32_t ViolatedConstraintMask(VRP::Violation_flags flags);

/// Writes the codes of a mask into ViolatedConstraint_1 to ViolatedConstraint_4, the most important first.
void WriteViolatedConstraints(Row& row, uint32_t mask);

/// What the copy-back found.
struct CopyBackCounts {
  int32_t routed_orders = 0;
  int32_t unassigned_orders = 0;
  std::vector<int32_t> routes_with_stops;
};

/// Writes the solution into Orders, Routes and DepotVisits: the schedule of every stop in the time and distance units
/// of the fields, local and UTC times, the totals and costs of each route and why the orders left out could not be
/// routed. With straight lines, a route's shape joins its stops; with `paths`, every stop is handed to it, and the
/// shapes come from its solve. A `partial` solve, whose pre-assignments broke, leaves the rows of the orders left out
/// as the checks wrote them.
CopyBackCounts CopyBack(SolveSession& session, const VRPSettings& settings, const Clock& clock, const Inputs& inputs,
                        const VRP::Solution& solution, InternalRoutes* paths, bool partial);

/// Writes why each order that the solution leaves out could not be routed, as CopyBack does: for a solve that routes
/// no order at all and so copies nothing else back.
void WriteUnassignedOrders(const Inputs& inputs, const VRP::Solution& solution);

/// Gives each route the shape of its path.
void WriteRouteShapes(const Inputs& inputs, const InternalRoutes& paths, const std::vector<int32_t>& route_ids);

}  // namespace kovu::vrp
