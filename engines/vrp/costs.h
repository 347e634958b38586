#pragma once

#include <cmath>
#include <limits>

#include "engines/vrp/segment.h"

namespace VRP::Medium_density {

/// The price of a move that breaks a rule the search never relaxes: an anchor, an order count, an unreachable leg.
inline constexpr double kForbidden = std::numeric_limits<double>::infinity();

/// What one unit of each relaxed constraint costs while the search runs. They adapt so that about the wanted share of
/// candidate solutions is feasible.
struct Penalties {
  double warp = 1;      ///< Per unit of time late at a hard window, or over a route's time limits.
  double load = 1;      ///< Per unit over a capacity.
  double distance = 1;  ///< Per unit over a route's distance limit.
};

/// A route's cost, and what its broken constraints cost under the current penalties.
struct Route_price {
  double cost = 0;
  double penalty = 0;
  double warp = 0;
  double overload = 0;
  double excess_distance = 0;

  double total() const { return cost + penalty; }
  bool feasible() const { return warp <= 0 && overload <= 0 && excess_distance <= 0; }
};

/// Whether `price_floor` bounds every price of the vehicle's routes from below: not when overtime or lateness is paid
/// less than regular time, which a longer route could then save on.
inline bool has_price_floor(const Instance& instance, const Vehicle& vehicle) {
  const Cost_params& costs = vehicle.costs;
  return costs.cost_per_unit_time >= 0 && costs.cost_per_unit_distance >= 0 &&
         costs.cost_per_unit_overtime >= costs.cost_per_unit_time && instance.lateness_rate >= 0;
}

/// Room for rounding between a floor and the price it bounds, which add up the same legs in another order.
inline double floor_slack(double floor) { return 1e-9 * (1 + std::abs(floor)); }

/// No route from start to end depot with this outline costs less.
inline double price_floor(const Vehicle& vehicle, const Outline& route) {
  if (route.count == 0) return 0;
  const Cost_params& costs = vehicle.costs;
  return costs.fixed_cost + costs.cost_per_unit_time * (route.travel + route.service) +
         costs.cost_per_unit_distance * route.distance;
}

/// Prices a whole route, given as the segment from its start depot to its end depot.
inline Route_price price_route(const Instance& instance, const Vehicle& vehicle, const Segment& route,
                               const Penalties& penalties, double zone_cost) {
  Route_price price;
  if (route.count == 0) return price;
  if (route.count > vehicle.max_orders || route.misplaced > 0 || route.unreachable || vehicle.empty_flags) {
    price.cost = kForbidden;
    return price;
  }
  const Schedule_summary& schedule = route.schedule;
  const double start = std::max(schedule.earliest, route.inbound);
  const double late_start = std::max(0.0, route.inbound - schedule.latest);
  const double end = std::min(start, schedule.latest) + schedule.duration - schedule.warp;
  const double late_end = std::max(0.0, end - route.outbound);
  const double overtime = std::max(0.0, schedule.duration - vehicle.overtime_start);

  price.warp = schedule.warp + late_start + late_end + std::max(0.0, schedule.duration - vehicle.max_time) +
               std::max(0.0, route.travel - vehicle.max_travel);
  for (int d = 0; d < instance.dimensions; ++d) price.overload += std::max(0.0, route.peak[d] - vehicle.capacity[d]);
  price.excess_distance = std::max(0.0, route.distance - vehicle.max_distance);

  const Cost_params& costs = vehicle.costs;
  price.cost = costs.fixed_cost + costs.cost_per_unit_time * schedule.duration +
               (costs.cost_per_unit_overtime - costs.cost_per_unit_time) * overtime +
               costs.cost_per_unit_distance * route.distance + zone_cost;
  if (instance.has_soft_windows) price.cost += instance.lateness_rate * std::max(0.0, route.soft.warp - schedule.warp);
  price.penalty =
      penalties.warp * price.warp + penalties.load * price.overload + penalties.distance * price.excess_distance;
  return price;
}

}  // namespace VRP::Medium_density
