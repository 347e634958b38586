/*
 * Finds the best swap of two orders between two routes, or between a route and the pool.
 * `find_moves` takes the sources, brings the rows of half exchanges up to date, and joins the
 * halves into swaps for each pair of sources. A cache per pair keeps the best swap and a better
 * one barred by tabu, so that unchanged sources need few new evaluations. Expired tabu labels
 * collect between searches and are spent by the next complete one.
 */
#include "travexor/vrp/search/exchange.h"

#include <algorithm>
#include <utility>

namespace VRP::General {
namespace {

/// An anchored order may only replace the order at the matching end of the other route.
bool may_replace(const Order_record& entering, const Order_record& leaving) {
  switch (entering.definition->anchor_rule) {
    case Anchor_rule::kFirst:
      return leaving.position == leaving.route->sequence().first_order();
    case Anchor_rule::kLast:
      return leaving.position == leaving.route->sequence().last_order();
    default:
      return true;
  }
}

bool is_preassigned(const Order_record& order) { return order.definition->assignment_rule != Assignment_rule::kFree; }

bool may_swap(const Order_record& first, const Order_record& second) {
  // An order that goes to the pool has no place to keep, so just the entering one's anchor
  // matters.
  if (!second.is_routed()) return may_replace(second, first);
  return !is_preassigned(first) && !is_preassigned(second) && may_replace(first, second) && may_replace(second, first);
}

}  // namespace

Exchange::Exchange(const Neighborhood& neighborhood, const Search_heuristic& search, Move_scope scope)
    : Move_category(neighborhood, search),
      scope_(scope),
      rows_(folder().orders().size()),
      was_routed_(folder().orders().size()),
      pair_caches_(neighborhood.routes().size() * (neighborhood.routes().size() + 1)) {}

void Exchange::find_moves(bool, Best_move& best) {
  const std::vector<Source> sources = collect_sources();
  const size_t pool = sources.size() - 1;
  if (!scope_.between_routes && sources[pool].orders.empty()) return;
  if (!refresh_matrix(sources)) return;
  for (size_t first = 0; first < pool; ++first) {
    if (folder().is_interrupted()) return;
    // With swaps between routes allowed, each pair of sources comes up once: of 3 routes, route 0
    // meets 1, 2 and the pool at 3, and route 1 meets 2 and 3.
    for (size_t second = scope_.between_routes ? first + 1 : pool; second <= pool; ++second) {
      Pair_cache& cache = pair_caches_[first * sources.size() + second];
      update_pair(sources[first], sources[second], cache);
      if (cache.best.first && better(cache.best.objective, best.objective)) {
        best = {cache.best.objective, make_move(cache.best)};
      }
    }
  }
  // Reached after a complete pass; an early return keeps the released labels for the next call.
  released_.clear();
  renewal_released_ = false;
}

void Exchange::on_tabu_expired(int label) {
  if (label >= std::ssize(folder().orders())) {
    renewal_released_ = true;
    return;
  }
  Order_record& order = folder().orders()[label];
  released_.push_back(order.pair_second ? order.pair_second : &order);
}

std::vector<Exchange::Source> Exchange::collect_sources() const {
  std::vector<Source> sources;
  for (const Route_record* route : neighborhood().routes()) {
    sources.push_back({route, neighborhood().version(*route), transferable_orders(*route)});
  }
  // The pool entry is added even when empty, so that it is the last one and the cache index in
  // `find_moves` keeps its row width.
  Source& pool = sources.emplace_back(Source{nullptr, neighborhood().pool_version(), {}});
  if (scope_.from_pool) pool.orders = folder().collect_free_unassigned();
  return sources;
}

bool Exchange::refresh_matrix(const std::vector<Source>& sources) {
  std::vector<Order_record*> entering;
  std::vector<Order_record*> changed_sides;  // Between the pool and the routes, which decides where they are tried.
  for (const Source& source : sources) {
    for (Order_record* order : source.orders) {
      const bool changed = was_routed_[order->index()] != order->is_routed();
      was_routed_[order->index()] = order->is_routed();
      if (source.route && !scope_.between_routes) continue;
      entering.push_back(order);
      if (changed) changed_sides.push_back(order);
    }
  }
  for (const Source& source : std::span(sources).first(sources.size() - 1)) {
    for (const Order_record* leaving : source.orders) {
      Half_exchange_row& row = rows_[leaving->index()];
      // A current row keeps its results and tries just the orders that crossed between pool and
      // routes; any other row starts afresh.
      if (row.is_current(neighborhood(), *leaving)) {
        row.evaluate_half_exchanges(*source.route, changed_sides);
        continue;
      }
      if (folder().is_interrupted()) return false;
      row.reset(neighborhood(), *leaving);
      row.evaluate_half_exchanges(*source.route, entering);
    }
  }
  return true;
}

void Exchange::update_pair(const Source& first, const Source& second, Pair_cache& cache) {
  const std::array versions{first.version, second.version};
  if (cache.versions == versions && update_from_cache(first, second, cache)) return;
  cache = {versions};
  for (Order_record* a : first.orders) {
    for (Order_record* b : second.orders) evaluate_exchange_pair(*a, *b, cache);
  }
}

bool Exchange::update_from_cache(const Source& first, const Source& second, Pair_cache& cache) {
  // Both swaps are taken out so that they must qualify again from an empty cache.
  const Swap best = std::exchange(cache.best, {});
  const Swap runner_up = std::exchange(cache.runner_up, {});
  // A tabu swap that was admitted for setting a record can lose that right; the next best is then unknown.
  if (best.first && !evaluate_exchange_pair(*best.first, *best.second, cache)) return false;
  // An empty runner-up means that no tabu swap beat the best one, so no expired label can change
  // the result.
  if (!runner_up.first) return true;
  if (renewal_released_) return false;
  evaluate_exchange_pair(*runner_up.first, *runner_up.second, cache);
  // A swap may have become allowed through either of its orders, so a released order is tried
  // against the whole other source.
  for (Order_record* order : released_) {
    if (std::ranges::count(first.orders, order)) {
      for (Order_record* b : second.orders) evaluate_exchange_pair(*order, *b, cache);
    } else if (std::ranges::count(second.orders, order)) {
      for (Order_record* a : first.orders) evaluate_exchange_pair(*a, *order, cache);
    }
  }
  return true;
}

// Returns true just when the pair becomes the cache's best. With objectives as plain costs and a
// best of 100, a tabu swap at 90 becomes runner-up; an allowed one at 80 then becomes best and
// removes it.
bool Exchange::evaluate_exchange_pair(Order_record& first, Order_record& second, Pair_cache& cache) {
  const Placed_order* second_placed = rows_[first.index()].find(second);
  const Placed_order* first_placed = second.is_routed() ? rows_[second.index()].find(first) : nullptr;
  if (!second_placed || (second.is_routed() && !first_placed) || !may_swap(first, second)) return false;

  Solution_objective objective = solution_with(*first.route, second_placed->share);
  // Replaces the second route's share as well; with a pooled order just one route changes.
  if (first_placed) objective.update_summary(share_of(*second.route), first_placed->share);
  if (!better(objective, cache.best.objective)) return false;
  if (!is_admissible(changes_of(first, second), objective)) {
    if (better(objective, cache.runner_up.objective)) cache.runner_up = {&first, &second, objective};
    return false;
  }
  cache.best = {&first, &second, objective};
  if (!better(cache.runner_up.objective, objective)) cache.runner_up = {};
  return true;
}

// The result refers to a shared buffer that the next call overwrites, so whoever keeps it must
// copy it.
const Change_record& Exchange::changes_of(const Order_record& first, const Order_record& second) {
  changes_ = rows_[first.index()].leaving_stops();
  if (second.is_routed()) {
    const Change_record& others = rows_[second.index()].leaving_stops();
    changes_.insert(changes_.end(), others.begin(), others.end());
  } else {
    add_order(second, changes_);
  }
  return changes_;
}

Move Exchange::make_move(const Swap& swap) {
  Move move{changes_of(*swap.first, *swap.second), {}};
  for (const auto& [leaving, entering] : {std::pair(swap.first, swap.second), std::pair(swap.second, swap.first)}) {
    if (!leaving->is_routed()) continue;
    // The lookup has no null test because `evaluate_exchange_pair` accepted the swap after finding
    // the halves it needs.
    const Placement& placement = rows_[leaving->index()].find(*entering)->placement;
    move.edits.push_back(replace_order(*leaving->route, leaving, entering, placement));
  }
  return move;
}

}  // namespace VRP::General
