/*
 * Turns the environment's current plan into exported routes, totals and the reasons why orders
 * were left out. No schedule is kept between calls: `export_vehicle` drives a route again through
 * `schedule_route`, and the summary adds up those same exports, so its totals agree with the
 * routes. A left-out order is explained in three steps: what the routes have against it by
 * themselves, then what its cheapest place breaks, then what all its open places break. Before the
 * environment is prepared, the public methods defined here answer with an empty result, except
 * `export_route`, which answers `kForeignObject`.
 */
#include "engines/vrp/solution_view.h"

#include <fmt/xchar.h>

#include <bit>

#include "engines/vrp/ruin_recreate.h"
#include "engines/vrp/schedule.h"
#include "travexor/vrp/model/out_of_memory.h"

namespace VRP::Medium_density {

namespace {

/// The route's cost, at its vehicle's prices, and its totals by its schedule.
void set_route_totals(Route_export& result, const Vehicle& vehicle, const Route_schedule& schedule) {
  const Cost_params& costs = vehicle.costs;
  const double overtime = std::max(0.0, schedule.duration() - vehicle.overtime_start);
  // The whole duration is already charged at the normal rate, so overtime adds only the difference
  // between the rates. With 10 units driven, overtime from 8 and rates of 1 and 1.5, time costs 10
  // + 0.5 * 2 = 11, the same as 8 * 1 + 2 * 1.5.
  result.cost = costs.fixed_cost + costs.cost_per_unit_time * schedule.duration() +
                (costs.cost_per_unit_overtime - costs.cost_per_unit_time) * overtime +
                costs.cost_per_unit_distance * schedule.distance;
  result.distance = Distance{schedule.distance};
  result.total_time = Duration{schedule.duration()};
  result.travel_time = Duration{schedule.travel};
  result.violation_time = Duration{schedule.lateness};
  result.wait_time = Duration{schedule.wait};
  // A stop's leg is the one that leads to it, so the stem is the leg into the first order plus the
  // leg into the end depot. Index 1 is an order only because `export_vehicle` returns early for a
  // route without any.
  const Stop_times& out = schedule.stops[1];
  const Stop_times& back = schedule.stops.back();
  result.stem_distance = Distance{out.leg.distance + back.leg.distance};
  result.stem_time = Duration{out.leg.time + back.leg.time};
}

/// The next stop of the route's stops, at a depot.
Stop_export depot_stop(const Route_export& result, const Depot& depot, const Stop_times& times, double service) {
  // The sequence is taken from the stops already in `result`, so a stop must be built just before
  // it is pushed. With three orders the start depot gets 1, the orders 2 to 4 and the end depot 5.
  return Stop_export{.kind = Stop_kind::kDepot,
                     .id = depot.id,
                     .node = depot.node,
                     .sequence = static_cast<int32_t>(result.stops.size()) + 1,
                     .service_time = Duration{service},
                     .wait_time = Duration{times.wait},
                     .violation_time = Duration{times.lateness},
                     .service_start = Duration{times.service_start},
                     .leg_travel_time = Duration{times.leg.time},
                     .leg_distance = Distance{times.leg.distance}};
}

/// The next stop of the route's stops, at an order.
Stop_export order_stop(const Route_export& result, const Client& client, const Problem& problem,
                       const Stop_times& times) {
  // Seen from the vehicle: what the order hands over is loaded, what it receives is unloaded.
  return Stop_export{.kind = Stop_kind::kOrder,
                     .id = client.order_id,
                     .node = problem.find_order(client.order_id)->node,
                     .sequence = static_cast<int32_t>(result.stops.size()) + 1,
                     .service_time = Duration{client.service},
                     .wait_time = Duration{times.wait},
                     .violation_time = Duration{times.lateness},
                     .service_start = Duration{times.service_start},
                     .leg_travel_time = Duration{times.leg.time},
                     .leg_distance = Distance{times.leg.distance},
                     .loaded = client.pickup,
                     .unloaded = client.delivery};
}

}  // namespace

Route_export Solution_view::export_vehicle(int v) const {
  const Instance& instance = environment_.instance();
  const Plan& plan = environment_.plan();
  const Vehicle& vehicle = instance.vehicles[v];
  const std::vector<int>& clients = plan.route(v).clients;
  Route_export result;
  result.route_id = vehicle.route_id;
  result.violations = environment_.route_flags(vehicle.route_id);
  result.order_count = static_cast<int32_t>(clients.size());
  // A route with violations keeps its id, flags and order count, but its cost, totals and stops
  // stay at their defaults. The summary therefore still counts its orders and counts it as used.
  if (result.violations || clients.empty()) return result;

  const Route_schedule schedule = schedule_route(instance, v, clients);
  set_route_totals(result, vehicle, schedule);

  const Problem& problem = environment_.problem();
  const Route& route = *problem.find_route(vehicle.route_id);
  result.stops.push_back(depot_stop(result, *route.start_depot, schedule.stops.front(), vehicle.start_service));
  for (size_t i = 0; i < clients.size(); ++i) {
    const Client& client = instance.clients[clients[i]];
    // The schedule has the start depot at index 0, so order `i` is at `i + 1`.
    const Stop_times& times = schedule.stops[i + 1];
    Stop_export stop = order_stop(result, client, problem, times);
    // Everything to be delivered is on board from the start, so the start depot's load grows with
    // each order: deliveries of 3 and 4 make it 7.
    for (int d = 0; d < instance.dimensions; ++d) result.stops.front().loaded[d] += client.delivery[d];
    result.stops.push_back(stop);
  }
  // Built only after the orders are pushed, for its sequence number; the pickups are then summed
  // into this local stop before it joins the route.
  Stop_export end = depot_stop(result, *route.end_depot, schedule.stops.back(), vehicle.end_service);
  for (size_t i = 0; i < clients.size(); ++i) {
    for (int d = 0; d < instance.dimensions; ++d) end.unloaded[d] += instance.clients[clients[i]].pickup[d];
  }
  result.stops.push_back(end);
  return result;
}

Solution_summary Solution_view::summary() const {
  Solution_summary summary;
  if (!environment_.is_prepared()) return summary;
  const Plan& plan = environment_.plan();
  for (int v = 0; v < environment_.instance().vehicle_count(); ++v) {
    const Route_export route = export_vehicle(v);
    summary.total_cost += route.cost;
    summary.assigned_order_count += route.order_count;
    summary.used_route_count += route.order_count > 0;
    summary.total_distance += route.distance.value;
    summary.total_time += route.total_time.value;
    summary.total_travel_time += route.travel_time.value;
    summary.total_violation_time += route.violation_time.value;
    summary.total_wait_time += route.wait_time.value;
  }
  // The price of the orders left out enters only the objective; `total_cost` covers the routes
  // alone.
  summary.objective_value = summary.total_cost + plan.left_out_cost();
  return summary;
}

std::vector<std::wstring> Solution_view::diagnostics() const {
  if (!environment_.is_prepared()) return {};
  const Search_settings& settings = environment_.settings();
  // Threads and seed are the settings, but the iterations are those actually run, added up over
  // the threads by each improvement.
  return {fmt::format(L"MediumDensity: {} orders, {} routes, {} threads, seed {}, {} iterations",
                      environment_.instance().client_count(), environment_.instance().vehicle_count(), settings.threads,
                      settings.seed, environment_.iterations_run)};
}

Routes_export Solution_view::export_routes() const {
  // The result is built inside the lambda, so running out of memory yields only the status, never
  // part of the routes.
  return catch_out_of_memory(
      [&] {
        Routes_export result;
        if (!environment_.is_prepared()) return result;
        for (int v = 0; v < environment_.instance().vehicle_count(); ++v) result.routes.push_back(export_vehicle(v));
        return result;
      },
      Routes_export{.status = Status::kOutOfMemory});
}

Route_export Solution_view::export_route(int32_t route_id) const {
  const int v = environment_.is_prepared() ? environment_.instance().vehicle_of(route_id) : -1;
  Route_export failure;
  failure.route_id = route_id;
  // One `failure` serves both cases: with a known route it is what running out of memory returns,
  // otherwise it is the answer itself.
  failure.status = v >= 0 ? Status::kOutOfMemory : Status::kForeignObject;
  return v >= 0 ? catch_out_of_memory([&] { return export_vehicle(v); }, failure) : failure;
}

Violation_flags Solution_view::why_unassigned(int client) const {
  const Instance& instance = environment_.instance();
  // Without this, `common` would keep all its initial bits and every violation would be reported.
  if (instance.vehicle_count() == 0) return 0;
  // An order that keeps its route is kept out by that route; any other by what every route has against it.
  const int assigned = instance.vehicle_of(instance.clients[client].assigned_route);
  // All bits are set so that the first route's flags pass through the intersection unchanged.
  // Routes with A|B and B|C against the order leave B in common; routes with A and B leave nothing
  // in common, and `each` becomes A|B.
  Violation_flags common = ~Violation_flags{0};
  Violation_flags each = 0;  // What the routes have against it, when each has something but no one thing is common.
  bool allowed = false;
  for (int v = 0; v < instance.vehicle_count(); ++v) {
    if (assigned >= 0 && v != assigned) continue;
    const Violation_flags against = instance.incompatibility(v, client);
    common &= against;
    each |= against;
    allowed = allowed || !against;
  }
  // An assignment conflict is named only when nothing else is common to the routes, since another
  // shared reason tells more.
  if (common & ~Violation::kAssignment) return common & ~Violation::kAssignment;
  if (common) return common;
  // This cannot come out empty: had every route only `kAssignment` against the order, it would
  // have been common and returned above.
  if (!allowed) return each & ~Violation::kAssignment;
  // Every route could serve it alone: what the cheapest place breaks.
  const Plan& plan = environment_.plan();
  std::vector<int> routes(instance.vehicle_count());
  for (int r = 0; r < instance.vehicle_count(); ++r) routes[r] = r;
  const Insertion best = best_insertion(plan, client, routes, nullptr, 0);
  if (best.route < 0) return broken_everywhere(client);
  std::vector<int> clients = plan.route(best.route).clients;
  // The order is tried in a copy of the route's list; the plan itself stays unchanged.
  clients.insert(clients.begin() + best.position, client);
  return schedule_route(instance, plan.route(best.route).vehicle, clients).flags;
}

// Schedules the order in full at each place, so a route of n orders costs n + 1 schedules. Frozen
// routes and those that do not allow the order are passed over.
Violation_flags Solution_view::broken_everywhere(int client) const {
  const Instance& instance = environment_.instance();
  const Plan& plan = environment_.plan();
  Violation_flags common = ~Violation_flags{0};
  Violation_flags fewest = 0;  // The place that breaks the fewest constraints, when no one constraint is common.
  for (const Route_state& route : plan.routes()) {
    if (route.frozen || !instance.allows(route.vehicle, client)) continue;
    for (size_t p = 0; p <= route.clients.size(); ++p) {
      std::vector<int> clients = route.clients;
      clients.insert(clients.begin() + static_cast<std::ptrdiff_t>(p), client);
      const Violation_flags flags = schedule_route(instance, route.vehicle, clients).flags;
      common &= flags;
      // A place that breaks nothing is not taken as `fewest`, and on a tie the earlier place
      // stays. If one place breaks A|B and another only C, nothing is common and C is the answer.
      if (flags && (!fewest || std::popcount(flags) < std::popcount(fewest))) fewest = flags;
    }
  }
  // Also covers the case where no route was open to the order, in which `common` still has all its
  // initial bits and means nothing.
  if (!fewest) return Violation::kRejected;
  // A leg that cannot be driven also breaks every limit of time and distance; it alone is the reason.
  if (common & Violation::kUnreachable) return Violation::kUnreachable;
  return common ? common : fewest;
}

Unassigned_export Solution_view::export_unassigned_orders() const {
  return catch_out_of_memory(
      [&] {
        Unassigned_export result;
        if (!environment_.is_prepared()) return result;
        for (int client : environment_.plan().unassigned()) {
          // Each reason may price or schedule the order across many routes, so this export takes
          // far longer with many orders left out than with few.
          result.orders.emplace(environment_.instance().clients[client].order_id, why_unassigned(client));
        }
        return result;
      },
      Unassigned_export{.status = Status::kOutOfMemory});
}

}  // namespace VRP::Medium_density
