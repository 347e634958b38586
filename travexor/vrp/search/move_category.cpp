/*
 * Shared helpers for move categories: one prices a solution in which a single route changes, the
 * other lists the orders that a route can give away.
 */
#include "travexor/vrp/search/move_category.h"

namespace VRP::General {

Solution_objective Move_category::solution_with(const Route_record& route, const Solution_objective& share) const {
  Solution_objective objective = folder().solution_objective();
  objective.update_summary(share_of(route), share);
  return objective;
}

std::vector<Order_record*> Move_category::transferable_orders(const Route_record& route) {
  const auto may_leave = [&route](const Order_record* order) {
    return order->route == &route && order->resequence_allowed && !order->route_fixed;
  };
  std::vector<Order_record*> orders = route.sequence().orders();
  std::erase_if(orders, [&](const Order_record* order) {
    // A pair moves as a whole, so its first order is left out and its second stays only if both
    // may leave.
    return !may_leave(order) || order->pair_second || (order->pair_first && !may_leave(order->pair_first));
  });
  return orders;
}

}  // namespace VRP::General
