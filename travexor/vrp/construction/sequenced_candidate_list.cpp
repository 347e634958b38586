/*
 * Builds a fixed order sequence once, then serves it one order at a time. A selection settles the
 * route, the order under the cursor and its placement, which the insertion then commits, so each
 * insertion needs a successful selection just before it. The route index only moves forward, so a
 * route once left gets no more orders.
 */
#include "travexor/vrp/construction/sequenced_candidate_list.h"

#include <utility>

#include "travexor/vrp/general/order_inserter.h"

namespace VRP::General {
namespace {

/// Drops the orders that do not fit the route even alone; the last order takes the place of each.
void filter_insertable_orders(std::vector<Order_record*>& orders, const Route_record& route) {
  for (size_t i = 0; i < orders.size();) {
    if (best_insertion(route, *orders[i])) {
      ++i;
    } else {
      orders[i] = orders.back();
      orders.pop_back();
    }
  }
}

}  // namespace

Status Sequenced_candidate_list::initialize() {
  std::vector<Order_record*> orders = folder_.collect_free_unassigned();
  // The first route stands in for all of them when orders are tested alone.
  filter_insertable_orders(orders, folder_.routes().front());
  remaining_ = static_cast<int>(orders.size());
  return orders.empty() ? Status::kOk : build_sequence(std::move(orders), sequence_);
}

bool Sequenced_candidate_list::select_candidate() {
  if (remaining_ < 1 || cursor_ == sequence_.size()) return false;
  // Several null entries in a row still advance by just one route.
  if (!sequence_[cursor_]) {
    while (cursor_ < sequence_.size() && !sequence_[cursor_]) ++cursor_;
    if (cursor_ == sequence_.size() || !advance_route()) return false;
  }
  // A refused order gets one more try, in the next route, unless the current route is still empty.
  const bool placed =
      place_at_end() || (folder_.routes()[route_index_].has_orders() && advance_route() && place_at_end());
  return placed && !placement_.renewal;
}

bool Sequenced_candidate_list::advance_route() { return ++route_index_ < folder_.routes().size(); }

bool Sequenced_candidate_list::place_at_end() {
  const Route_record& route = folder_.routes()[route_index_];
  Order_record& order = *sequence_[cursor_];
  if (route.max_order_check(order)) return false;
  const auto insertion = Order_inserter(route, route.sequence(), order).insert_order_at(route.sequence().size() - 1);
  if (insertion) placement_ = insertion->placement;
  return insertion.has_value();
}

Status Sequenced_candidate_list::insert_selected() {
  // A true result means failure; cursor and count then stay as they were.
  if (folder_.routes()[route_index_].commit_insertion(*sequence_[cursor_], placement_)) return Status::kRefused;
  folder_.summarize_solution();
  --remaining_;
  ++cursor_;
  return Status::kOk;
}

}  // namespace VRP::General
