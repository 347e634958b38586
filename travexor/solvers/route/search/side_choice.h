#pragma once

// Choosing the side of the street for the stops that allow no U-turn, once the order of the stops is fixed.

#include "travexor/solvers/route/search/leg_search.h"

namespace kovu::route {

/// What a unit of time after the end of a window weighs against one of travel.
inline constexpr double kLatenessPenalty = 10;

/// Gives each stop that needs a side the one that is best for the whole route; the left one wins a tie. The first and
/// the last stop must need none. `start` is in impedance units, or kNoTime. False, and reported, when a stop cannot be
/// reached on any side.
bool ChooseSides(const RouteJob& job, LegCosts& costs, double start, RouteRequest& route);

}  // namespace kovu::route
