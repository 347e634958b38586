#include "travexor/vrp/tsp/tw_visit_set.h"

#include <algorithm>

namespace VRP::General {
namespace {

Tw_visit visit_at(int32_t node, double service_time, const Time_window& window) {
  return {.node = node,
          .service_time = service_time,
          .window_start = window.earliest,
          .soft_end = window.latest,
          .hard_end = window.hard_latest};
}

Tw_visit start_visit(const Route& route) {
  Tw_visit visit = visit_at(route.start_depot->node, route.start_depot_service_time, route.start_depot->time_window);
  // An earliest start of 0 means that none was given: such a route may leave as long before its first window as its
  // orders need.
  if (route.workday.earliest_start.value != 0) {
    visit.window_start = std::max(visit.window_start, route.workday.earliest_start.value);
  }
  // At a depot that opens after the latest start the vehicle waits.
  const double latest = std::max(route.workday.latest_start.value, visit.window_start);
  visit.soft_end = std::max(visit.window_start, std::min(visit.soft_end, latest));
  visit.hard_end = std::min(visit.hard_end, latest);
  return visit;
}

Tw_visit order_visit(const Order& order) {
  Tw_visit visit = visit_at(order.node, order.service_time, order.time_window);
  visit.order = &order;
  visit.earliest_departure = order.inbound_arrive_time;
  visit.latest_return = order.outbound_depart_time;
  return visit;
}

}  // namespace

Tw_visit_set::Tw_visit_set(const Sequencing_context& context, std::span<const Order* const> orders) {
  const Route& route = *context.route;
  visits_.push_back(start_visit(route));
  for (const Order* order : orders) visits_.push_back(order_visit(*order));
  visits_.push_back(visit_at(route.end_depot->node, route.end_depot_service_time, route.end_depot->time_window));
  for (const Tw_visit& visit : visits_) sequence_.push_back(&visit);
}

std::vector<const Order*> orders_of(const Tw_sequence& sequence) {
  std::vector<const Order*> orders;
  for (const Tw_visit* visit : sequence) {
    if (!visit->is_depot()) orders.push_back(visit->order);
  }
  return orders;
}

}  // namespace VRP::General
