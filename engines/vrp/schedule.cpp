#include "engines/vrp/schedule.h"

#include <algorithm>

#include "engines/vrp/segment.h"

namespace VRP::Medium_density {
namespace {

bool later(double a, double b) { return CompareWithTolerance(a, b) > 0; }

/// The whole route as one segment: its start depot, its orders and its end depot.
Segment whole_route(const Vehicle& vehicle, const Instance& instance, const Segment_builder& join,
                    const std::vector<int>& clients) {
  Segment whole = Segment_builder::of_depot(vehicle.start_place, vehicle.start_service, vehicle.start_earliest,
                                            vehicle.start_latest);
  for (int client : clients) whole = join.join(whole, Segment_builder::of_client(instance.clients[client]));
  whole = join.join(whole, Segment_builder::of_depot(vehicle.end_place, vehicle.end_service, vehicle.end_earliest,
                                                     vehicle.end_latest));
  return whole;
}

/// When a stop's service may begin, till when it is not late, till when it keeps its hard window, and how long it
/// lasts.
struct Stop_window {
  double earliest;
  double latest;
  double hard_latest;
  double service;
};

/// Adds the stop at `place`, reached from `previous` (none when below 0) setting out at `ready`, to the schedule and
/// its totals; gives when it departs.
double visit(Route_schedule& result, const Travel_matrix& matrix, int place, int previous, double ready,
             const Stop_window& window) {
  Stop_times stop;
  if (previous >= 0) stop.leg = matrix.leg(previous, place);
  if (stop.leg.time >= kUnreachable || stop.leg.distance >= kUnreachable) result.flags |= Violation::kUnreachable;
  stop.arrival = ready + stop.leg.time;
  stop.service_start = std::max(stop.arrival, window.earliest);
  stop.wait = stop.service_start - stop.arrival;
  stop.lateness = std::max(0.0, stop.service_start - window.latest);
  if (later(stop.service_start, window.hard_latest)) result.flags |= Violation::kHardTimeWindow;
  stop.departure = stop.service_start + window.service;
  result.travel += stop.leg.time;
  result.distance += stop.leg.distance;
  result.wait += stop.wait;
  result.lateness += stop.lateness;
  result.stops.push_back(stop);
  return stop.departure;
}

/// What the order at `since_start` of `count` breaks of its anchor, its vehicle's abilities and its assignment.
void flag_order(Route_schedule& result, const Instance& instance, int v, int client, int since_start,
                std::ptrdiff_t count) {
  const Client& order = instance.clients[client];
  const bool misplaced = (order.anchor == Anchor_rule::kFirst && since_start > 0) ||
                         (order.anchor == Anchor_rule::kLast && since_start + 1 < count);
  if (misplaced) result.flags |= Violation::kAnchor;
  result.flags |= instance.incompatibility(v, client) & ~Violation::kAssignment;
  if (order.assigned_route >= 0 && order.assigned_route != instance.vehicles[v].route_id) {
    result.flags |= Violation::kAssignment;
  }
}

/// What the route's peak load and totals break of its vehicle's limits, and whether it ends after the latest
/// return.
void flag_route_limits(Route_schedule& result, const Instance& instance, const Vehicle& vehicle, const Quantities& peak,
                       double outbound, const std::vector<int>& clients) {
  for (int d = 0; d < instance.dimensions; ++d) {
    if (later(peak[d], vehicle.capacity[d])) result.flags |= Violation::kCapacities;
  }
  if (std::ssize(clients) > vehicle.max_orders) result.flags |= Violation::kMaxOrderCount;
  if (later(result.duration(), vehicle.max_time)) result.flags |= Violation::kMaxTotalTime;
  if (later(result.travel, vehicle.max_travel)) result.flags |= Violation::kMaxTotalTravelTime;
  if (later(result.distance, vehicle.max_distance)) result.flags |= Violation::kMaxTotalDistance;
  if (!clients.empty() && later(result.end, outbound)) result.flags |= Violation::kInboundOutbound;
}

}  // namespace

Route_schedule schedule_route(const Instance& instance, int v, const std::vector<int>& clients) {
  const Vehicle& vehicle = instance.vehicles[v];
  const Travel_matrix& matrix = instance.matrix_of(v);
  const Segment_builder join(instance, instance.vehicles[v].matrix);
  Route_schedule result;

  const Segment whole = whole_route(vehicle, instance, join, clients);
  result.start = std::max({std::min(std::max(whole.schedule.earliest, whole.inbound), whole.schedule.latest),
                           vehicle.start_earliest, whole.inbound});
  if (whole.inbound > vehicle.start_latest) result.flags |= Violation::kInboundOutbound;

  double time = visit(result, matrix, vehicle.start_place, -1, result.start,
                      {vehicle.start_earliest, vehicle.start_latest, vehicle.start_latest, vehicle.start_service});
  int previous = vehicle.start_place;
  Quantities load{};
  Quantities peak{};
  for (int d = 0; d < instance.dimensions; ++d) peak[d] = load[d] = whole.delivery[d];
  int since_start = 0;
  for (int client : clients) {
    const Client& order = instance.clients[client];
    time = visit(result, matrix, order.place, previous, time,
                 {order.earliest, order.latest, order.hard_latest, order.service});
    previous = order.place;
    for (int d = 0; d < instance.dimensions; ++d) {
      load[d] += order.pickup[d] - order.delivery[d];
      peak[d] = std::max(peak[d], load[d]);
    }
    flag_order(result, instance, v, client, since_start, std::ssize(clients));
    ++since_start;
  }
  time = visit(result, matrix, vehicle.end_place, previous, time,
               {vehicle.end_earliest, vehicle.end_latest, vehicle.end_latest, vehicle.end_service});
  result.end = time;
  flag_route_limits(result, instance, vehicle, peak, whole.outbound, clients);
  return result;
}

}  // namespace VRP::Medium_density
