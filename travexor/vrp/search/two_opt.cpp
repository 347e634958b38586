/*
 * Tries reversed stretches of a route, centre by centre and from the smallest segment outwards. A
 * single working copy follows the growth, and each step swaps just the two new ends. An infeasible
 * reversal does not stop the growth, but a stop that may not move, a barred label or an unusable
 * inner leg ends the centre.
 */
#include "travexor/vrp/search/two_opt.h"

#include <algorithm>

namespace VRP::General {
namespace {

bool is_reversible(const Route_sequence& sequence) {
  return std::ranges::none_of(sequence.stops(),
                              [](const Stop& stop) { return stop.pair_second() || stop.is_renewal(); });
}

bool is_pinned(const Stop& stop) { return stop.is_order() && !stop.order->resequence_allowed; }

/// Breaks keep their order, and the stops that pass an anchored order must not be orders.
bool may_reverse(const Route_sequence& sequence, int first, int last) {
  const auto segment = sequence.stops().subspan(first, last - first + 1);
  const auto is_anchored = [](const Stop& stop) { return stop.order && !stop.is_anchored(Anchor_rule::kNone); };
  // Checking the ends is enough, as inner stops were the ends of smaller segments. The middle stop
  // of an odd segment keeps its position and may be pinned.
  if (is_pinned(segment.front()) || is_pinned(segment.back())) return false;
  if (segment.front().is_anchored(Anchor_rule::kFirst) || segment.back().is_anchored(Anchor_rule::kLast)) return false;
  if (sequence.definition().breaks.empty()) return true;
  return std::ranges::count_if(segment, &Stop::is_break) <= 1 &&
         (std::ranges::none_of(segment, is_anchored) || std::ranges::count_if(segment, &Stop::is_order) == 1);
}

Route_edit reverse(Route_record& route, int first, int last) {
  return {&route, [first, last](Route_sequence& sequence) {
            for (int a = first, b = last; a < b; ++a, --b) sequence.swap_stops(a, b);
          }};
}

}  // namespace

void Two_opt::find_moves(bool, Best_move& best) {
  for (Route_record* route : neighborhood().routes()) {
    if (!is_reversible(route->sequence())) continue;
    // The sum runs from 1 + 2 to that of the last two inner positions. A route of 6 stops has
    // centres 3 to 7, where 7 is 3 + 4.
    for (int centre = 3; centre <= 2 * route->sequence().size() - 5; ++centre) {
      if (folder().is_interrupted()) return;
      grow_segments(*route, centre, best);
    }
  }
}

void Two_opt::grow_segments(Route_record& route, int centre, Best_move& best) const {
  const Route_sequence& original = route.sequence();
  Route_sequence reversed = original;
  Change_record changes;
  // Centre 7 starts with the segment 3 to 4, and centre 8 with 3 to 5, where stop 4 stays put.
  for (int first = (centre - 1) / 2, last = centre - first; first >= 1 && last <= original.size() - 2;
       --first, ++last) {
    if (!may_reverse(original, first, last)) return;
    changes.insert(changes.end(), {original[first].order_index, original[last].order_index});
    reversed.swap_stops(first, last);
    if (reversed.evaluate() == 0) {
      const Solution_objective objective = solution_with(route, Solution_objective::of(route.evaluation_of(reversed)));
      // Labels only accumulate, so a barred one would also be part of every larger segment.
      if (!is_admissible(changes, objective)) return;
      if (better(objective, best.objective)) best = {objective, Move{changes, {reverse(route, first, last)}}};
    }
    // Later swaps leave these two legs alone. With the segment 2 to 5 they lead into 3 and 5;
    // those into 2 and 6 change with the next swap and are not checked.
    if (!is_usable_leg(reversed, first + 1) || !is_usable_leg(reversed, last)) return;
  }
}

bool Two_opt::is_usable_leg(const Route_sequence& sequence, int position) const {
  const Stop& stop = sequence[position];
  const bool joins_orders = stop.is_order() && sequence[position - 1].is_order();
  return stop.leg().is_drivable() && !(joins_orders && stop.leg_travel_time > neighborhood().cutoff());
}

}  // namespace VRP::General
