#include "engines/vrp/schedule.h"

#include <algorithm>

#include "engines/vrp/segment.h"

namespace VRP::Medium_density {
namespace {

bool later(double a, double b) { return CompareWithTolerance(a, b) > 0; }

}  // namespace

Route_schedule schedule_route(const Instance& instance, int v, const std::vector<int>& clients) {
  const Vehicle& vehicle = instance.vehicles[v];
  const Travel_matrix& matrix = instance.matrix_of(v);
  const Segment_builder join(instance, instance.vehicles[v].matrix);
  Route_schedule result;

  Segment whole = Segment_builder::of_depot(vehicle.start_place, vehicle.start_service, vehicle.start_earliest,
                                            vehicle.start_latest);
  for (int client : clients) whole = join.join(whole, Segment_builder::of_client(instance.clients[client]));
  whole = join.join(whole, Segment_builder::of_depot(vehicle.end_place, vehicle.end_service, vehicle.end_earliest,
                                                     vehicle.end_latest));
  result.start = std::max({std::min(std::max(whole.schedule.earliest, whole.inbound), whole.schedule.latest),
                           vehicle.start_earliest, whole.inbound});
  if (whole.inbound > vehicle.start_latest) result.flags |= Violation::kInboundOutbound;

  const auto visit = [&](int place, int previous, double ready, double earliest, double latest, double hard_latest,
                         double service) {
    Stop_times stop;
    if (previous >= 0) stop.leg = matrix.leg(previous, place);
    if (stop.leg.time >= kUnreachable || stop.leg.distance >= kUnreachable) result.flags |= Violation::kUnreachable;
    stop.arrival = ready + stop.leg.time;
    stop.service_start = std::max(stop.arrival, earliest);
    stop.wait = stop.service_start - stop.arrival;
    stop.lateness = std::max(0.0, stop.service_start - latest);
    if (later(stop.service_start, hard_latest)) result.flags |= Violation::kHardTimeWindow;
    stop.departure = stop.service_start + service;
    result.travel += stop.leg.time;
    result.distance += stop.leg.distance;
    result.wait += stop.wait;
    result.lateness += stop.lateness;
    result.stops.push_back(stop);
    return stop.departure;
  };

  double time = visit(vehicle.start_place, -1, result.start, vehicle.start_earliest, vehicle.start_latest,
                      vehicle.start_latest, vehicle.start_service);
  int previous = vehicle.start_place;
  Quantities load{};
  Quantities peak{};
  for (int d = 0; d < instance.dimensions; ++d) peak[d] = load[d] = whole.delivery[d];
  int since_start = 0;
  for (int client : clients) {
    const Client& order = instance.clients[client];
    time = visit(order.place, previous, time, order.earliest, order.latest, order.hard_latest, order.service);
    previous = order.place;
    for (int d = 0; d < instance.dimensions; ++d) {
      load[d] += order.pickup[d] - order.delivery[d];
      peak[d] = std::max(peak[d], load[d]);
    }
    const bool misplaced = (order.anchor == Anchor_rule::kFirst && since_start > 0) ||
                           (order.anchor == Anchor_rule::kLast && since_start + 1 < std::ssize(clients));
    if (misplaced) result.flags |= Violation::kAnchor;
    result.flags |= instance.incompatibility(v, client) & ~Violation::kAssignment;
    if (order.assigned_route >= 0 && order.assigned_route != vehicle.route_id) result.flags |= Violation::kAssignment;
    ++since_start;
  }
  time = visit(vehicle.end_place, previous, time, vehicle.end_earliest, vehicle.end_latest, vehicle.end_latest,
               vehicle.end_service);
  result.end = time;

  for (int d = 0; d < instance.dimensions; ++d) {
    if (later(peak[d], vehicle.capacity[d])) result.flags |= Violation::kCapacities;
  }
  if (std::ssize(clients) > vehicle.max_orders) result.flags |= Violation::kMaxOrderCount;
  if (later(result.duration(), vehicle.max_time)) result.flags |= Violation::kMaxTotalTime;
  if (later(result.travel, vehicle.max_travel)) result.flags |= Violation::kMaxTotalTravelTime;
  if (later(result.distance, vehicle.max_distance)) result.flags |= Violation::kMaxTotalDistance;
  if (!clients.empty() && later(result.end, whole.outbound)) result.flags |= Violation::kInboundOutbound;
  return result;
}

}  // namespace VRP::Medium_density
