/*
 * Works out what a route becomes when one of its orders gives way to another. A row is first
 * reset, which takes the leaving order out of a copy of its route and marks the orders that the
 * neighbour filter rules out. Evaluation then tries entering orders against that copy and stores
 * each success as an entry, which a slot per order index points to. If the route is infeasible
 * without the leaving order, the row has no removal and evaluation does nothing.
 */
#include "travexor/vrp/search/half_exchanges.h"

#include <algorithm>

#include "travexor/vrp/general/order_inserter.h"

namespace VRP::General {
namespace {

bool holds_match(const Route_sequence& sequence, int from, const Order_record& order) {
  return std::ranges::any_of(sequence.stops().subspan(from),
                             [&](const Stop& stop) { return same_order_profile(order, stop); });
}

/// The gap itself, or the start of the run of interchangeable orders that it touches. `kNone` when taking the gap
/// would split such a run or part the order from its own.
int position_for_gap(const Route_sequence& rest, int gap, const Order_record& order) {
  // The gap lies between rest[gap - 1] and rest[gap], so gap is also the position that an entering
  // order would take.
  if (splits_run(rest, gap) && !same_order_profile(order, rest[gap - 1])) return kNone;
  const Order_record* partner = order.pair_first;
  if (!partner) return gap;
  if (has_time_window(*partner) && holds_match(rest, gap, *partner)) return kNone;
  if (!has_time_window(order)) return gap;
  // Moves back to the start of the run: with matching orders at 2 and 3, gap 4 becomes 3, then 2.
  // A match that doesn't touch the gap rules it out.
  const bool touches_run = same_order_profile(order, rest[gap - 1]) || same_order_profile(order, rest[gap]);
  if (!touches_run && holds_match(rest, 1, order)) return kNone;
  while (same_order_profile(order, rest[gap - 1])) --gap;
  return gap;
}

}  // namespace

void Half_exchange_row::reset(const Neighborhood& neighborhood, const Order_record& leaving) {
  // Stored even if the removal fails, so that an infeasible row also counts as current until its
  // route changes.
  version_ = neighborhood.version(*leaving.route);
  removal_ = copy_route_without_order(leaving.route->sequence(), leaving.position);
  slots_.assign(neighborhood.folder().orders().size(), kNone);
  entries_.clear();
  if (removal_ && neighborhood.filter()) apply_filter(*neighborhood.filter());
}

// Keeps the orders that may follow the stop before the gap and also precede the stop after it. A
// neighbour that is no order, or whose list is empty, sets no limit.
void Half_exchange_row::apply_filter(const Neighbor_filter& filter) {
  const Order_record* before = removal_->rest[removal_->position - 1].order;
  const Order_record* after = removal_->rest[removal_->position].order;
  for (const auto& list : {before ? filter.second_neighbors(*before) : Neighbor_span{},
                           after ? filter.neighbors(*after) : Neighbor_span{}}) {
    if (list.empty()) continue;
    std::vector<int> kept(slots_.size(), kFilteredOut);
    // Copying the old slot intersects the lists: with 3, 5, 8 and then 5, 8, 9, only 5 and 8 stay,
    // as 9 was already filtered out.
    for (const Order_record* order : list) kept[order->index()] = slots_[order->index()];
    slots_.swap(kept);
  }
}

void Half_exchange_row::evaluate_half_exchanges(const Route_record& route, std::span<Order_record* const> entering) {
  if (!removal_) return;
  for (Order_record* order : entering) {
    int& slot = slots_[order->index()];
    if (slot == kFilteredOut || order->route == &route) continue;
    const std::optional<Placed_order> entry = evaluate_half_exchange(route, *order);
    // An order tried again gets a new entry or kNone; its former entry stays in the vector, but no
    // slot points to it.
    slot = entry ? static_cast<int>(entries_.size()) : kNone;
    if (entry) entries_.push_back(*entry);
  }
}

std::optional<Placed_order> Half_exchange_row::evaluate_half_exchange(const Route_record& route,
                                                                      Order_record& entering) const {
  const Route_sequence& rest = removal_->rest;
  if (route.max_order_check(entering, rest.order_stats().order_count)) return std::nullopt;
  const int gap = position_for_gap(rest, removal_->position, entering);
  if (gap == kNone) return std::nullopt;

  // Only an unassigned order without a pair, entering a route without renewals, may take a
  // position other than the gap.
  const bool goes_anywhere = !entering.is_routed() && !entering.pair_first && route.definition().renewals.empty();
  Order_inserter inserter(route, rest, entering);
  const Position_range range = goes_anywhere ? inserter.range() : Position_range{gap, gap};
  std::optional<Placed_order> best;
  for (int position = range.low; position <= range.high; ++position) {
    const double bound = best ? best->share.objective_value : kInfiniteCost;
    const std::optional<Insertion> insertion = inserter.insert_order_at(position, bound);
    // Each success tightens the bound, and a tie within the tolerance keeps the earlier position.
    if (insertion && CompareWithTolerance(insertion->evaluation.objective.value, bound) < 0) {
      best = {insertion->placement, Solution_objective::of(insertion->evaluation)};
    }
  }
  return best;
}

}  // namespace VRP::General
