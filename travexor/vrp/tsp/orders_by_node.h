#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "travexor/vrp/model/order.h"

namespace VRP::General {

/// The orders by network node, and by ID within a node.
inline std::vector<const Order*> sorted_by_node(std::span<const Order* const> orders) {
  std::vector<const Order*> sorted(orders.begin(), orders.end());
  std::ranges::sort(sorted, {}, [](const Order* order) { return std::pair(order->node, order->id); });
  return sorted;
}

/// Those of the sorted orders that lie at a node.
inline std::span<const Order* const> orders_at(std::span<const Order* const> sorted, int32_t node) {
  const auto found = std::ranges::equal_range(sorted, node, {}, &Order::node);
  return {found.begin(), found.end()};
}

}  // namespace VRP::General
