/*
 * Builds neighbour lists from travel times and keeps them sorted while orders move. Each list has
 * fixed members, chosen once by the filter's constructor; only their order changes. Reverse lists
 * of dependants tell which lists a moved order appears in, so an update sorts just those. It has
 * to run after the orders have their new places, because lookup by route is a binary search.
 */
#include "travexor/vrp/search/neighbor_filter.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace VRP::General {
namespace {

void sort_by_place(std::vector<Order_record*>& orders) {
  std::ranges::sort(orders, {}, [](const Order_record* order) {
    return std::pair(route_index(*order), order->route ? order->position : order->index());
  });
}

template <typename Leg_to>
std::vector<Order_record*> soonest(const Order_record& owner, Neighbor_span orders, int count, double time_threshold,
                                   Leg_to leg_to) {
  std::vector<std::tuple<double, int, Order_record*>> ranked;
  for (Order_record* order : orders) {
    const Impedance leg = leg_to(*order);
    // A destination that cannot be reached is no neighbour, even when count is not filled.
    if (order != &owner && leg.distance < kInfinity) ranked.emplace_back(leg.time, order->index(), order);
  }
  std::ranges::sort(ranked);
  std::vector<Order_record*> neighbors;
  for (const auto& [time, index, order] : ranked) {
    // With count 2 and threshold 10, times 3, 8, 9 and 12 keep the first three; with threshold 5,
    // only 3 and 8.
    if (std::ssize(neighbors) >= count && time > time_threshold) break;
    neighbors.push_back(order);
  }
  return neighbors;
}

}  // namespace

void Neighbor_lists::set(Order_record& owner, std::vector<Order_record*> neighbors) {
  for (const Order_record* neighbor : neighbors) dependants_[neighbor->index()].push_back(&owner);
  sort_by_place(neighbors);
  lists_[owner.index()] = std::move(neighbors);
}

void Neighbor_lists::update(Neighbor_span moved) {
  // A list that holds several moved orders is sorted only once.
  std::vector<bool> sorted(lists_.size());
  for (const Order_record* order : moved) {
    for (const Order_record* owner : dependants(*order)) {
      if (!sorted[owner->index()]) sort_by_place(lists_[owner->index()]);
      sorted[owner->index()] = true;
    }
  }
}

Neighbor_span Neighbor_lists::in_route(const Order_record& owner, int index) const {
  return std::ranges::equal_range(of(owner), index, {}, [](const Order_record* order) { return route_index(*order); });
}

Impedance_filter::Impedance_filter(const Folder& folder, Neighbor_span orders, int count, double time_threshold)
    : predecessors_(folder.orders().size()), successors_(folder.orders().size()) {
  const Impedance_calc& calc = *folder.routes().front().definition().impedance_calc;
  for (Order_record* order : orders) {
    // Orders not reached before an interruption keep empty lists.
    if (folder.is_interrupted()) return;
    const auto leg_from = [&](const Order_record& other) { return calc.leg(other.node(), order->node()); };
    const auto leg_to = [&](const Order_record& other) { return calc.leg(order->node(), other.node()); };
    // Legs that end at this order rank its predecessors, and legs that start from it rank its
    // successors; the two can differ.
    predecessors_.set(*order, soonest(*order, orders, count, time_threshold, leg_from));
    successors_.set(*order, soonest(*order, orders, count, time_threshold, leg_to));
  }
}

void Impedance_filter::update(Neighbor_span moved) {
  predecessors_.update(moved);
  successors_.update(moved);
}

}  // namespace VRP::General
