/*
 * Tests a problem against a fixed table of conditions and turns each one that applies into a
 * message. Small helpers ask whether some order or route has a property, or whether the routes
 * differ in one; the table pairs their answers with the texts. Nothing stops at the first hit, so
 * a caller gets all the obstacles at once, in table order.
 */
#include "travexor/vrp/general/local_orders_check.h"

#include <algorithm>
#include <ranges>
#include <string_view>
#include <tuple>

namespace VRP::General {
namespace {

template <typename Test>
bool any_order(const Problem& problem, Test test) {
  // The maps are searched by value; an empty one gives false, so a problem without orders passes
  // these tests.
  return std::ranges::any_of(problem.orders() | std::views::values, test);
}

template <typename Test>
bool any_route(const Problem& problem, Test test) {
  return std::ranges::any_of(problem.routes() | std::views::values, test);
}

template <typename Key>
bool routes_differ(const Problem& problem, Key key) {
  // Comparing with the first route is enough, because equality with it makes all routes equal to
  // one another. `begin()` is dereferenced inside the test, which does not run when there are no
  // routes.
  return any_route(problem, [&](const Route& route) { return key(route) != key(problem.routes().begin()->second); });
}

bool depots_differ(const Problem& problem) {
  // Equal start depots, and an end depot equal to the start on each route, together leave one
  // depot for the whole problem.
  return routes_differ(problem, [](const Route& route) { return route.start_depot; }) ||
         any_route(problem, [](const Route& route) { return route.start_depot != route.end_depot; });
}

bool has_break_or_renewal(const Route& route) { return !route.breaks.empty() || !route.renewals.empty(); }

bool limits_travel(const Route& route) {
  // An infinite limit means that none is set.
  return route.workday.max_total_travel_time.value < kInfinity || route.workday.max_total_distance.value < kInfinity;
}

auto depot_service_times(const Route& route) {
  return std::pair(route.start_depot_service_time, route.end_depot_service_time);
}

auto working_hours(const Route& route) {
  const Workday& day = route.workday;
  // The tuple compares field by field, so a difference in a single one of these makes the routes
  // differ.
  return std::tuple(day.earliest_start, day.latest_start, day.overtime_start, day.max_total_time);
}

bool delivers_in_further_dimensions(const Order& order) {
  // The first dimension is skipped and may hold any amount. Quantities with one dimension or none
  // leave nothing to test and give false.
  return std::ranges::any_of(order.dropoff | std::views::drop(1), [](double amount) { return amount > 0; });
}

}  // namespace

std::vector<std::wstring> local_orders_incompatibilities(const Problem& problem) {
  // The conditions are all evaluated while the array is built, before a message is made. The views
  // point to string literals, which outlive the array.
  const std::pair<bool, std::wstring_view> reasons[] = {
      {!problem.impedance_config().has_distance, L"there is no distance attribute."},
      {!problem.objective_weights().spatial_clustering,
       L"spatial clustering is disabled or the input has route zones."},
      {depots_differ(problem), L"the routes do not start and end at the same depot."},
      {any_route(problem, has_break_or_renewal), L"one or more routes has a break or renewal."},
      {any_route(problem, limits_travel), L"one or more routes has a MaxTravelTime or MaxDistance constraint."},
      {routes_differ(problem, [](const Route& route) { return route.max_order_count; }),
       L"the routes have different MaxOrderCount."},
      {routes_differ(problem, [](const Route& route) { return route.capacities; }),
       L"the routes have different Capacities."},
      {routes_differ(problem, depot_service_times),
       L"the routes have different StartDepotServiceTime or EndDepotServiceTime."},
      {routes_differ(problem, working_hours),
       L"the routes have different EarliestStartTime, LatestStartTime, OvertimeStartTime or MaxTotalTime."},
      {routes_differ(problem, [](const Route& route) { return route.costs; }),
       L"the routes have different FixedCost, CostPerUnitTime, CostPerUnitDistance or CostPerUnitOvertime."},
      {problem.uses_specialties(), L"one or more orders has a specialty."},
      {any_order(problem, [](const Order& order) { return !is_zero(order.pickup); }),
       L"one or more orders has a nonzero PickupQuantities."},
      {any_order(problem, delivers_in_further_dimensions),
       L"one or more orders has a DeliveryQuantities with multiple dimensions."},
      {any_order(problem, [](const Order& order) { return !order.time_window.is_open(); }),
       L"one or more orders has a time window."},
      {any_order(problem, [](const Order& order) { return order.assignment_rule != Assignment_rule::kFree; }),
       L"one or more orders has a route pre-assignment."},
      {!problem.order_pairs().empty(), L"there are order pairs."},
  };
  std::vector<std::wstring> messages;
  for (const auto& [applies, reason] : reasons) {
    if (applies) messages.push_back(L"OptimizeForLocalOrders is not supported because " + std::wstring(reason));
  }
  return messages;
}

}  // namespace VRP::General
