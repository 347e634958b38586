/*
 * Narrows down where an order may enter a route: `anchor_range` gives the bounds that anchors
 * allow, and the other functions pick positions within them. A position is the index of the stop
 * that the new one goes in front of, so it is at least 1. Paired orders with time windows and
 * equal profiles are kept together in runs.
 */
#include "travexor/vrp/general/insertion_positions.h"

#include <algorithm>

namespace VRP::General {
namespace {

template <typename Predicate>
std::vector<int> positions_where(Position_range range, Predicate accept) {
  std::vector<int> positions;
  // An empty range such as {1, 0} must not turn into a negative size.
  positions.reserve(std::max(range.high - range.low + 1, 0));
  for (int position = range.low; position <= range.high; ++position) {
    if (accept(position)) positions.push_back(position);
  }
  return positions;
}

std::vector<int> positions_between_runs(const Route_sequence& sequence, Position_range range) {
  return positions_where(range, [&](int position) { return !splits_run(sequence, position); });
}

}  // namespace

Position_range anchor_range(const Route_sequence& sequence, Order_record& order) {
  Position_range range{1, sequence.size() - 1};
  const int first = sequence.first_order();
  if (first == kNone) return range;
  const int last = sequence.last_order();
  const Anchor_rule rule = order.definition->anchor_rule;
  const bool first_anchored = sequence[first].is_anchored(Anchor_rule::kFirst);
  const bool last_anchored = sequence[last].is_anchored(Anchor_rule::kLast);
  if ((first_anchored && rule == Anchor_rule::kFirst) || (last_anchored && rule == Anchor_rule::kLast)) {
    order.record_order_violation(Violation::kAnchor);
    // A second order cannot hold the same anchored end, so the range comes back empty.
    return {1, 0};
  }
  // With orders at 1 to 3 and both ends anchored, 2 and 3 remain: behind the first order and in
  // front of the last.
  if (first_anchored) range.low = first + 1;
  if (last_anchored) range.high = last;
  if (rule == Anchor_rule::kFirst) range.high = first;
  if (rule == Anchor_rule::kLast) range.low = last + 1;
  return range;
}

bool splits_run(const Route_sequence& sequence, int position) {
  const Order_record* previous = sequence[position - 1].order;
  return previous && previous->definition->pair && has_time_window(*previous) &&
         same_order_profile(*previous, sequence[position]);
}

std::vector<int> insertion_positions(const Route_sequence& sequence, const Order_record& order, Position_range range) {
  if (!order.pair_first) return positions_between_runs(sequence, range);
  if (has_time_window(*order.pair_first)) {
    for (int position = range.low; position <= range.high; ++position) {
      // The second order must follow the whole run of its first. If stops 2 and 3 match, the range
      // starts at 4.
      if (same_order_profile(*order.pair_first, sequence[position])) range.low = position + 1;
    }
  }
  if (has_time_window(order)) {
    std::vector<int> run_starts = positions_where(range, [&](int position) {
      return same_order_profile(order, sequence[position]) && !same_order_profile(order, sequence[position - 1]);
    });
    // Second orders go in front of their run and `pickup_positions` puts first orders behind
    // theirs, so like pairs nest: A, B, then B, A.
    if (!run_starts.empty()) return run_starts;
  }
  return positions_between_runs(sequence, range);
}

std::vector<int> pickup_positions(const Route_sequence& sequence, const Order_record& order, Position_range range) {
  if (has_time_window(order)) {
    std::vector<int> run_ends = positions_where(range, [&](int position) {
      return same_order_profile(order, sequence[position - 1]) && !same_order_profile(order, sequence[position]);
    });
    if (!run_ends.empty()) return run_ends;
  }
  return positions_between_runs(sequence, range);
}

}  // namespace VRP::General
