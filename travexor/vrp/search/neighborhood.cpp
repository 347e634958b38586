/*
 * Holds the state that a search's categories share and carries out their moves. Construction gives
 * each accepted route a version and labels its breaks and renewals, then sets the cutoff and, if
 * needed, a filter. A commit tries all edits on copies before it touches a route, then raises
 * versions, labels new stops, and updates the solution summary and the filter.
 */
#include "travexor/vrp/search/neighborhood.h"

#include <algorithm>
#include <utility>

#include "travexor/vrp/general/local_orders_check.h"
#include "travexor/vrp/search/boundary_filter.h"

namespace VRP::General {

Neighborhood::Neighborhood(Folder& folder, std::span<Route_record* const> routes, const Neighbor_limits& limits)
    : folder_(folder), versions_(folder.routes().size()), next_label_(static_cast<int>(folder.orders().size())) {
  for (Route_record* route : routes) {
    // In local-orders mode, a route without orders takes no part in the search.
    if (folder.settings().local_orders && !route->has_orders()) continue;
    routes_.push_back(route);
    versions_[route->index()] = ++last_version_;
    label_stops(*route, nullptr);
  }
  const bool is_limited = limits.count < kUnlimited || limits.cutoff < kInfinity;
  if (is_limited && local_orders_incompatibilities(folder.problem()).empty()) {
    cutoff_ = limits.cutoff;
    // One route alone needs no filter for moves between routes, but the cutoff still applies to
    // it.
    if (routes_.size() > 1 && limits.count < kUnlimited) create_filter(limits);
  }
}

void Neighborhood::create_filter(const Neighbor_limits& limits) {
  std::vector<Order_record*> orders = folder_.collect_free_unassigned();
  for (const Route_record* route : routes_) std::ranges::copy(route->sequence().orders(), std::back_inserter(orders));
  if (folder_.settings().local_orders) {
    filter_ = std::make_unique<Boundary_filter>(folder_, std::move(orders), limits.count);
  } else {
    filter_ = std::make_unique<Impedance_filter>(folder_, orders, limits.count, limits.cutoff);
  }
}

bool Neighborhood::commit_move(Move& move) {
  std::vector<Route_sequence> results;
  for (const Route_edit& edit : move.edits) {
    Route_sequence& result = results.emplace_back(edit.route->sequence());
    edit.apply(result);
    if (result.evaluate()) return false;
  }

  std::vector<Order_record*> moved;
  for (const int label : move.changes) {
    // Labels below the order count are order indices: with 50 orders, 49 is an order and 50 a
    // break or renewal.
    if (label < std::ssize(folder_.orders())) moved.push_back(&folder_.orders()[label]);
  }
  // Tested before the commits, while an order that enters from the pool still counts as
  // unassigned.
  if (!std::ranges::all_of(moved, &Order_record::is_routed)) pool_version_ = ++last_version_;
  for (size_t i = 0; i < results.size(); ++i) {
    Route_record& route = *move.edits[i].route;
    route.commit(std::move(results[i]));
    versions_[route.index()] = ++last_version_;
    label_stops(route, &move.changes);
  }
  folder_.summarize_solution();
  // The lists sort by current route and position, so this must follow the commits.
  if (filter_) filter_->update(moved);
  return true;
}

void Neighborhood::label_stops(Route_record& route, Change_record* new_labels) {
  for (int position = 1; position < route.sequence().size() - 1; ++position) {
    const Stop& stop = route.sequence()[position];
    // After a move, a stop that already has a label keeps it, so tabu entries that name it still
    // apply.
    if (stop.is_order() || (new_labels && stop.order_index != kNone)) continue;
    if (new_labels) new_labels->push_back(next_label_);
    route.label_stop(position, next_label_++);
  }
}

}  // namespace VRP::General
