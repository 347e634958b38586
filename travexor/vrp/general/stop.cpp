/*
 * Turns depots, orders, breaks and renewals into stops whose schedule fields keep their defaults
 * until a scheduler writes them. It also separates the goods that an order exchanges with a depot
 * from those that stay within its pair. The comparison of order profiles builds on that split, and
 * the transit penalty prices the time that passes between the two orders of a pair.
 */
#include "travexor/vrp/general/stop.h"

#include <cmath>

namespace VRP::General {
namespace {

constexpr Quantities kNoGoods{};

// With `pair_second` set, the pickup goes to the partner order and not to a depot, so it counts as
// none here. A null order also gets `kNoGoods`, a constant with static lifetime, so the returned
// reference stays valid.
const Quantities& depot_pickups_of(const Order_record* order) {
  return order && !order->pair_second ? order->definition->pickup : kNoGoods;
}

const Quantities& depot_deliveries_of(const Order_record* order) {
  return order && !order->pair_first ? order->definition->dropoff : kNoGoods;
}

}  // namespace

Stop Stop::of_depot(const Depot& depot, double service_time) {
  return {.id = depot.id, .node = depot.node, .service_time = service_time, .time_window = depot.time_window};
}

Stop Stop::of_order(Order_record& order) {
  return {.kind = Stop_kind::kOrder,
          .id = order.id(),
          .node = order.node(),
          .order_index = order.index(),
          .order = &order,
          .service_time = order.definition->service_time,
          .time_window = order.definition->time_window};
}

Stop Stop::of_break(const Route& route, int slot) {
  // `slot` must be a valid index into the route's breaks. The node stays `no_node`, which makes
  // the legs around the break free.
  const Break& rest = route.breaks[slot];
  return {.kind = Stop_kind::kBreak, .id = rest.id, .break_slot = slot, .service_time = rest.duration.value};
}

Stop Stop::of_renewal(const Renewal& renewal) {
  Stop stop = of_depot(*renewal.depot, renewal.service_time);
  stop.kind = Stop_kind::kRenewal;
  return stop;
}

const Quantities& Stop::depot_pickups() const { return depot_pickups_of(order); }

const Quantities& Stop::depot_deliveries() const { return depot_deliveries_of(order); }

// Counts `position` itself. A depot or renewal must lie at or after it, since nothing else ends
// the loop.
int next_depot_visit(std::span<const Stop> stops, int position) {
  while (!stops[position].is_at_depot()) ++position;
  return position;
}

int previous_depot_visit(std::span<const Stop> stops, int position) {
  while (!stops[position].is_at_depot()) --position;
  return position;
}

bool same_order_profile(const Order_record& order, const Stop& stop) {
  const Order_record* other = stop.order;
  if (!other || order.node() != stop.node || order.definition->time_window != stop.time_window) return false;
  const bool same_role = (order.pair_first && other->pair_first) || (order.pair_second && other->pair_second);
  // Pairs without a transit limit never match, not even each other.
  if (!same_role || order.max_transit_time() == kInfinity || order.max_transit_time() != other->max_transit_time()) {
    return false;
  }
  // Both must leave the same side of the depot exchange empty: neither gets goods from a depot, or
  // neither takes goods to one.
  return (is_zero(depot_deliveries_of(&order)) && is_zero(stop.depot_deliveries())) ||
         (is_zero(depot_pickups_of(&order)) && is_zero(stop.depot_pickups()));
}

double transit_penalty(const Route& route, const Order_pair& pair, double transit_time) {
  const double direct = route.impedance_calc->leg(pair.first->node, pair.second->node).time;
  // The formula below would divide by zero, so the whole transit time is the penalty.
  if (direct == 0) return transit_time;
  const double excess = transit_time - direct;
  // Grows with the power 1.5 of the excess, which counts at face value when it is a quarter of the
  // direct time. With a direct time of 100, a transit of 125 costs 25 * sqrt(25 / 25) = 25, and
  // one of 200 costs 100 * sqrt(100 / 25) = 200.
  return excess > 0 ? excess * std::sqrt(excess / (0.25 * direct)) : 0;
}

}  // namespace VRP::General
