/*
 * Prices the move of one order into another route, whether it comes from a route or from the
 * unassigned pool. The solution without the order is combined with the share of the target route
 * once it holds the order, so no route is changed while searching. Both parts are kept in tables
 * and worked out again when the version of the route concerned no longer matches. The winner
 * becomes an edit for the target and, for a routed order, a second one for the route that it
 * leaves.
 */
#include "travexor/vrp/search/transfer.h"

#include <algorithm>
#include <ranges>
#include <utility>

#include "travexor/vrp/general/order_inserter.h"

namespace VRP::General {
namespace {

/// The positions of the route where each order beside the gap is a neighbour of `order`, and one of them exists.
/// Filters are only used on routes without breaks and renewals.
std::vector<int> positions_by_neighbors(const Neighbor_filter& filter, const Order_record& order,
                                        const Route_record& route) {
  const Route_sequence& sequence = route.sequence();
  const auto successors = filter.second_neighbors(order, route);
  const auto is_successor = [&](int position) { return std::ranges::count(successors, sequence[position].order) > 0; };
  std::vector<int> positions;
  // No order stands before position 1, so only the order after the gap has to be a neighbour.
  if (is_successor(1)) positions.push_back(1);
  for (const Order_record* predecessor : filter.neighbors(order, route)) {
    const int next = predecessor->position + 1;
    // A predecessor at 3 gives position 4, which counts if stop 4 is a neighbour too or, as at the
    // end of the route, not an order.
    if (!sequence[next].is_order() || is_successor(next)) positions.push_back(next);
  }
  return positions;
}

}  // namespace

Transfer::Transfer(const Neighborhood& neighborhood, const Search_heuristic& search, Move_scope scope)
    : Move_category(neighborhood, search),
      scope_(scope),
      removals_(folder().orders().size()),
      insertions_(folder().orders().size()) {}

// Whether moves must improve is not asked here: a candidate only has to beat `best`.
void Transfer::find_moves(bool, Best_move& best) {
  if (scope_.between_routes) {
    for (const Route_record* route : neighborhood().routes()) {
      for (Order_record* order : transferable_orders(*route)) {
        if (folder().is_interrupted()) return;
        transfer_routed(*order, best);
      }
    }
  }
  if (!scope_.from_pool) return;
  const std::vector<Order_record*> pool = folder().collect_free_unassigned();
  for (Order_record* order : pool | std::views::reverse) {
    if (folder().is_interrupted()) return;
    Change_record changes;
    add_order(*order, changes);
    // An order from the pool leaves no route, so the present solution is already the one without
    // it.
    offer_best_target(*order, folder().solution_objective(), changes, best);
  }
}

void Transfer::transfer_routed(Order_record& order, Best_move& best) {
  const Route_record& route = *order.route;
  Removal_record& record = removals_[order.index()];
  if (record.version != neighborhood().version(route)) {
    // The record is cleared before the attempt. If the order cannot be taken out, the empty share
    // stays as the answer until the route changes.
    record = {neighborhood().version(route)};
    if (std::optional<Removal> removal = copy_route_without_order(route.sequence(), order.position)) {
      record.share = Solution_objective::of(route.evaluation_of(removal->rest));
      record.changes = std::move(removal->changes);
    }
  }
  // Only the share of the route itself is kept. It is put into the solution anew each time,
  // because other routes may have changed since.
  if (record.share) offer_best_target(order, solution_with(route, *record.share), record.changes, best);
}

void Transfer::offer_best_target(Order_record& order, const Solution_objective& without, const Change_record& changes,
                                 Best_move& best) {
  std::vector<Insertion_record>& records = insertions_[order.index()];
  // With an unchanged number of routes this keeps the records of earlier calls.
  records.resize(folder().routes().size());
  const Neighbor_filter* filter = neighborhood().filter();
  Route_record* target = nullptr;
  // Starting from the best move so far leaves the target null unless this order beats it.
  Solution_objective best_objective = best.objective;
  for (Route_record* route : neighborhood().routes()) {
    if (route == order.route) continue;
    // The filter is asked every time: it can open or close a route to the order without that route changing.
    const bool filtered = filter && route->has_orders();
    const std::vector<int> allowed = filtered ? positions_by_neighbors(*filter, order, *route) : std::vector<int>{};
    if (filtered && allowed.empty()) continue;

    Insertion_record& record = records[route->index()];
    if (record.version != neighborhood().version(*route)) {
      record = {neighborhood().version(*route), evaluate_transfer(order, *route, filtered ? &allowed : nullptr)};
    }
    if (!record.best) continue;
    // Each route starts from its own copy, since the update works in place.
    Solution_objective objective = without;
    objective.update_summary(share_of(*route), record.best->share);
    if (better(objective, best_objective)) {
      best_objective = objective;
      target = route;
    }
  }
  // An order whose best transfer is tabu offers no other.
  if (!target || !is_admissible(changes, best_objective)) return;
  Move move{changes, {replace_order(*target, nullptr, &order, records[target->index()].best->placement)}};
  if (order.route) move.edits.push_back(replace_order(*order.route, &order, nullptr));
  best = {best_objective, std::move(move)};
}

std::optional<Placed_order> Transfer::evaluate_transfer(Order_record& order, const Route_record& route,
                                                        const std::vector<int>* allowed) const {
  // This cheap refusal comes before the inserter is set up.
  if (route.max_order_check(order)) return std::nullopt;
  Order_inserter inserter(route, route.sequence(), order);
  std::optional<Placed_order> best;
  for (const int position : allowed ? *allowed : inserter.positions()) {
    // The bound starts without a limit instead of at the best move so far, because the result is
    // kept and must also serve later searches that have another best move.
    const auto insertion = inserter.insert_order_at(position, best ? best->share.objective_value : kInfiniteCost);
    if (!insertion) continue;
    const Solution_objective share = Solution_objective::of(insertion->evaluation);
    if (!best || better(share, best->share)) best = {insertion->placement, share};
  }
  return best;
}

}  // namespace VRP::General
