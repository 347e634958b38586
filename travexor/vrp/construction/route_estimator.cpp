/*
 * Spreads the cost of opening an empty route over the orders it is expected to get. The
 * constructor tries each order in each empty route and derives an expected count from the route's
 * limits. Candidates then ask for their share of the cost, and withdraw lowers the counts as
 * orders go to other routes.
 */
#include "travexor/vrp/construction/route_estimator.h"

#include <algorithm>

#include "travexor/vrp/construction/candidate.h"
#include "travexor/vrp/general/order_inserter.h"

namespace VRP::General {

Route_estimator::Route_estimator(const Folder& folder, std::span<Order_record* const> orders, double base_share)
    : folder_(folder), base_share_(base_share), estimates_(folder.routes().size()) {
  // Used routes keep an estimate of 0, as do routes not reached before an interruption;
  // order_count reads it as 1.
  for (const Route_record& route : folder.routes()) {
    if (!route.has_orders() && !folder.is_interrupted())
      estimates_[route.index()] = route_order_estimate(route, orders);
  }
}

Route_estimator::Estimate Route_estimator::route_order_estimate(const Route_record& route,
                                                                std::span<Order_record* const> orders) const {
  // With no dimensions the capacity loops below do nothing.
  const int dimensions = folder_.no_capacities() ? 0 : folder_.problem().capacity_count();
  Quantities demand{};
  int insertable = 0;
  int stops = 0;
  for (Order_record* order : orders) {
    if (!best_insertion(route, *order)) continue;
    ++insertable;
    stops += order->pair_first ? 2 : 1;
    for (int d = 0; d < dimensions; ++d)
      demand[d] += std::max(order->definition->dropoff[d], order->definition->pickup[d]);
  }
  // Returning here keeps the divisions by stops and insertable from dividing by zero.
  if (insertable == 0) return {};

  const Route& definition = route.definition();
  // Ten pairs make 20 stops, so a route for 10 orders is expected to hold 10 * 10 / 20 = 5
  // candidates.
  double count = std::min<double>(orders.size(), static_cast<double>(insertable) * definition.max_order_count / stops);
  for (int d = 0; d < dimensions; ++d) {
    if (definition.capacities[d] < demand[d])
      count = std::min(count, definition.capacities[d] / (demand[d] / insertable));
  }
  return {count, insertable};
}

double Route_estimator::order_count(const Route_record& route) const {
  // The floor of 1 keeps the reciprocal finite and the charge per order no higher than the whole
  // cost.
  return std::max(estimates_[route.index()].order_count, 1.0);
}

double Route_estimator::smallest_estimate(const Candidate& candidate, const Route_record& route) {
  // The value is kept until another order is asked about or withdraw changes an estimate.
  if (cached_order_ == &candidate.order()) return cached_smallest_;
  cached_order_ = &candidate.order();
  cached_smallest_ = order_count(route);
  for (const Route_record& other : folder_.routes()) {
    if (!other.has_orders() && candidate.is_feasible_route(other)) {
      cached_smallest_ = std::min(cached_smallest_, order_count(other));
    }
  }
  return cached_smallest_;
}

double Route_estimator::cost_share(const Candidate& candidate, const Route_record& route,
                                   const Route_evaluation& alone) {
  const Route& definition = route.definition();
  const Objective_params& params = folder_.objective();
  const Route_totals& totals = alone.totals;
  const double per_order = 1 / order_count(route);
  const double stems = definition.start_depot->is_virtual() || definition.end_depot->is_virtual() ? 1 : 2;
  // Distance is charged relative to the smallest estimate. With two stems, a base share of 1, and
  // estimates of 10 here and 5 at the smallest, the share is (0.2 + 1) / (0.4 + 1), or about 0.86.
  // Equal estimates give 1.
  const double share = (stems * per_order + base_share_) / (stems / smallest_estimate(candidate, route) + base_share_);

  const double distance = totals.distance - (params.unpaid_stem_distance ? totals.stem_distance : 0);
  double cost = per_order * definition.costs.fixed_cost + share * distance * definition.costs.cost_per_unit_distance;
  // Paid time is a divisor below, so a route without any adds no time cost.
  if (const double paid_time = totals.paid_time(); paid_time > 0) {
    const double travel = totals.travel_time - (params.unpaid_stem_time ? totals.stem_time : 0);
    const double overhead = paid_time - totals.travel_time - totals.wait_time - alone.stats.service_time;
    const double service = params.exclude_service_time ? 0 : alone.stats.service_time;
    // Travel and waiting are charged by the share, the remaining overhead is split evenly over the
    // expected orders, and the order bears its own service in full unless that is excluded.
    const double charged_time = (travel + totals.wait_time) * share + overhead * per_order + service;
    // The cost of the whole paid time is scaled by the charged part: a charged 3 out of a paid 6
    // bears half of it.
    cost += charged_time / paid_time * Std_route_obj_calc::time_cost(definition, paid_time);
  }
  return cost;
}

bool Route_estimator::withdraw(const Candidate& candidate) {
  bool changed = false;
  for (const Route_record& route : folder_.routes()) {
    Estimate& estimate = estimates_[route.index()];
    if (route.has_orders() || &route == candidate.best_route() || !candidate.is_feasible_route(route)) continue;
    // The count drops only if it is above 0, and the estimate follows only when fewer orders are
    // left than it expects. With an estimate of 10 and 11 insertable orders, the first withdrawal
    // changes nothing and the second lowers the estimate to 9.
    if (estimate.insertable_count == 0 || estimate.order_count <= --estimate.insertable_count) continue;
    estimate.order_count = estimate.insertable_count;
    // The cached minimum was taken from the old estimates.
    cached_order_ = nullptr;
    changed = true;
  }
  return changed;
}

}  // namespace VRP::General
