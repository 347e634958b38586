#pragma once

#include <optional>

#include "travexor/vrp/general/route_record.h"

// Between which stops a route's breaks are taken.

namespace VRP::General {

struct Break_choice {
  int position;
  Route_evaluation evaluation;
};

/// Puts all of the route's breaks into a feasible sequence that has none, each at its best place after the one before.
bool place_breaks(const Route_record& route, Route_sequence& sequence);

/// A better place, between its neighbouring breaks, for the break now at `position`.
std::optional<Break_choice> best_break_move(const Route_record& route, int position);

}  // namespace VRP::General
