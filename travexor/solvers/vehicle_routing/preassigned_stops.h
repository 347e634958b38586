#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/vehicle_routing/vrp_inputs.h"
#include "travexor/vrp/engine/engine.h"

namespace kovu::vrp {

/// A stop that the loader puts into its route before any other order is inserted: an order by its ID, a break by its
/// ID, or a renewal by the ID of its depot.
using StopToLoad = VRP::Load_item;
/// The pre-assigned stops of each route, in the order in which the loader puts them in, by route ID.
using StopsToLoadMap = std::map<int32_t, std::vector<StopToLoad>>;

/// Lists the orders of the problem and the renewal visits by route and place.
void SortSequenceCheckLists(Inputs& inputs);

/// Warns of every place of a route that two of its orders, breaks or renewal visits claim, in the lists that
/// SortSequenceCheckLists made. On a route where some PreserveRoute order has no Sequence, the others lose
/// theirs too, with one warning for the route. True when two stops claim one place, which makes the input invalid.
bool CheckPreAssigned(SolveSession& session, Inputs& inputs);

/// The stops to load on every route that has pre-assigned orders: those orders by Sequence, with the renewal visits
/// and breaks that have one among them. Each route is checked before it is loaded: each order alone, its zone, the
/// way from stop to stop and on to the end depot, and the number of orders. A route that fails is warned of, its rows
/// get their violated constraints, and it is left out of the map. `violations` tells whether any failed.
StopsToLoadMap ConstructPreassignedStops(SolveSession& session, Inputs& inputs, bool& violations);

/// Puts the stops into the solution with the engine's loader, also when there are none. True when some route breaks
/// a constraint once loaded; its row and the warnings tell which.
bool LoadSolution(SolveSession& session, Inputs& inputs, VRP::Engine& engine, VRP::Environment& environment,
                  VRP::Solution& solution, const StopsToLoadMap& stops);

}  // namespace kovu::vrp
