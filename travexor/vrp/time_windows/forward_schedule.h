#pragma once

#include <span>

#include "travexor/vrp/time_windows/tw_route.h"

namespace VRP::General {

/// Serves every stop as early as it can be, the vehicle reaching the start depot at `start`. Returns when the route
/// ends: infinity if it misses a hard end.
double schedule_forward(std::span<Stop> stops, double start);

/// The same for a changed route, without writing stops: the wait and violation figures of `totals` go from those of
/// the current route to those of the changed one. Stretches that keep their stored schedule are skipped.
double propagate_forward(const Changed_route& route, double start, Route_totals& totals);

}  // namespace VRP::General
