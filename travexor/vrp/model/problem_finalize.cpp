// What a finished problem derives from its records: extent, features, numbering and route-order compatibility.

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "travexor/vrp/model/problem.h"

namespace VRP {
namespace {

// Routes with a higher order limit sort first, hence the negation: limits 20 and 10 give keys -20
// and -10. It is done in 64 bits so that the lowest 32-bit value cannot overflow. The ID at the
// end breaks ties between otherwise equal routes.
auto numbering_key(const Route* route) {
  const Workday& day = route->workday;
  const Cost_params& costs = route->costs;
  return std::tuple(-int64_t{route->max_order_count}, day.earliest_start, day.latest_start, day.max_total_time,
                    day.overtime_start, day.max_total_travel_time, day.max_total_distance, costs.fixed_cost,
                    costs.cost_per_unit_time, costs.cost_per_unit_distance, costs.cost_per_unit_overtime, route->id);
}

/// The limits that the route breaks by driving to this order and nothing else.
Violation_flags travel_flags(const Route& route, const Order& order) {
  const Impedance out = route.impedance_calc->leg(route.start_depot->node, order.node);
  const Impedance back = route.impedance_calc->leg(order.node, route.end_depot->node);
  if (std::isinf(out.time) || std::isinf(back.time)) return Violation::kUnreachable;

  const Workday& day = route.workday;
  const double approach = route.start_depot_service_time + out.time;
  // Waiting is measured from the latest start, where it is shortest. With an approach of 20, a
  // window opening at 100 and a latest start of 50, service begins max(20, 50) = 50 after
  // departure.
  const double lead = std::max(approach, order.time_window.earliest - day.latest_start.value);
  Violation_flags flags = 0;
  if (out.time + back.time > day.max_total_travel_time.value) flags |= Violation::kMaxTotalTravelTime;
  if (out.distance + back.distance > day.max_total_distance.value) flags |= Violation::kMaxTotalDistance;
  if (order.service_time + lead + back.time + route.end_depot_service_time > day.max_total_time.value) {
    flags |= Violation::kMaxTotalTime;
  }
  // Lateness is tested from the earliest start, the opposite end of the range used for `lead`.
  // Passing both tests does not prove that one start time satisfies both.
  if (day.earliest_start.value + approach > order.time_window.hard_latest) flags |= Violation::kHardTimeWindow;
  return flags;
}

Violation_flags single_order_flags(const Route& route, const Order& order, int capacity_count) {
  Violation_flags flags = travel_flags(route, order);
  if (!std::ranges::includes(route.specialties, order.specialties)) flags |= Violation::kSpecialty;
  for (int d = 0; d < capacity_count; ++d) {
    // A drop-off and a pickup need not be on board together, so the larger one counts: 6 out and 5
    // in fit a capacity of 8.
    if (std::max(order.dropoff[d], order.pickup[d]) > route.capacities[d]) flags |= Violation::kCapacities;
  }
  if (order.inbound_arrive_time > route.workday.latest_start.value) flags |= Violation::kInboundOutbound;
  // An assigned order is refused by all routes but its own; a free one just by routes that take
  // nothing but assigned orders.
  if (order.assigned_route ? *order.assigned_route != route.id : route.serves_only_assigned_orders) {
    flags |= Violation::kAssignment;
  }
  return flags;
}

}  // namespace

// Numbering comes before the matrix, whose cells are addressed by the new indices.
// `route_order_flags` relies on both, so records added later need another call.
void VRPProblemData::FinalizeProblem() {
  measure_extent();
  summarize_features();
  number_records();
  fill_compatibility();
}

Violation_flags VRPProblemData::route_order_flags(const Route& route, const Order& order) const {
  // The zone is asked at each call and is not part of the matrix. A finite penalty, as outside a
  // soft zone, sets no flag.
  const bool outside = route.zone && std::isinf(route.zone->penalty_at(order.location));
  return compatibility_[route.index * orders_.size() + order.index] | (outside ? Violation::kHardZone : 0);
}

void VRPProblemData::measure_extent() {
  constexpr double kLargest = std::numeric_limits<double>::max();
  // Starts inside out so that the first point sets both corners.
  Extent extent{{kLargest, kLargest}, {-kLargest, -kLargest}};
  const auto include = [&extent](Point point) {
    extent.min = {std::min(extent.min.x, point.x), std::min(extent.min.y, point.y)};
    extent.max = {std::max(extent.max.x, point.x), std::max(extent.max.y, point.y)};
  };
  for (const auto& [id, depot] : depots_) {
    if (!depot.is_virtual()) include(depot.location);
  }
  for (const auto& [id, order] : orders_) include(order.location);
  distance_calc_->set_extent(extent);
}

void VRPProblemData::summarize_features() {
  time_window_mask_ = 0;
  uses_specialties_ = has_zones_ = false;
  for (const auto& [id, depot] : depots_) time_window_mask_ |= depot.time_window.kind;
  for (const auto& [id, order] : orders_) {
    time_window_mask_ |= order.time_window.kind;
    uses_specialties_ |= !routes_.empty() && !order.specialties.empty();
  }
  for (const auto& [id, route] : routes_) {
    for (const Break& rest : route.breaks) time_window_mask_ |= rest.time_window.kind;
    has_zones_ |= route.zone != nullptr;
  }
}

void VRPProblemData::number_records() {
  int32_t index = 0;
  for (auto& [id, order] : orders_) order.index = index++;

  std::vector<Route*> routes;
  for (auto& [id, route] : routes_) routes.push_back(&route);
  std::ranges::sort(routes, {}, numbering_key);
  index = 0;
  for (Route* route : routes) route->index = index++;
}

void VRPProblemData::fill_compatibility() {
  compatibility_.assign(routes_.size() * orders_.size(), 0);
  for (const auto& [route_id, route] : routes_) {
    for (const auto& [order_id, order] : orders_) {
      // Row by route, column by order: with 3 orders, route 2 and order 1 share cell 2 * 3 + 1 =
      // 7.
      compatibility_[route.index * orders_.size() + order.index] = single_order_flags(route, order, capacity_count_);
    }
  }
}

}  // namespace VRP
