/*
 * Puts a price on a route, sums such prices over a solution and ranks the results.
 * `Std_route_obj_calc` turns a route's stats and totals into a cost and a value that adds
 * penalties; `Solution_objective::of` makes these a share, and `update_summary` swaps shares so
 * that a change to one route needs no new sum over the others. `Std_folder_obj_comparator`
 * compares field after field, and a later field matters only when the earlier ones tie.
 */
#include "travexor/vrp/general/objective.h"

#include <algorithm>
#include <cmath>

namespace VRP::General {
namespace {

// Gives the sign without a subtraction, which could overflow.
int compare_counts(int a, int b) { return (a > b) - (a < b); }

// The surcharge grows from 0 at the knee to the whole excess at the maximum total time. With rate
// 1, knee 6 and maximum 10, a paid time of 8 costs 8 + 2 * 2 / 4 = 9, and one of 10 costs 14. The
// overtime rate plays no part here.
double time_cost_with_knee(const Route& route, double paid_time, double knee) {
  const double excess = paid_time - knee;
  const double surcharge = excess > 0 ? excess * excess / (route.workday.max_total_time.value - knee) : 0;
  return route.costs.cost_per_unit_time * (paid_time + surcharge);
}

}  // namespace

Solution_objective Solution_objective::of(const Route_evaluation& route) {
  return {.objective_value = route.objective.value,
          .total_cost = route.objective.cost,
          .used_route_count = route.stats.order_count > 0 ? 1 : 0,
          .assigned_order_count = route.stats.order_count,
          .total_revenue = route.stats.revenue,
          .total_travel_time = route.totals.travel_time,
          .total_violation_time = route.totals.violation_time,
          .total_break_allowance = route.totals.break_allowance};
}

void Solution_objective::add(const Solution_objective& share, int sign) {
  objective_value += sign * share.objective_value;
  total_cost += sign * share.total_cost;
  used_route_count += sign * share.used_route_count;
  assigned_order_count += sign * share.assigned_order_count;
  total_revenue += sign * share.total_revenue;
  total_travel_time += sign * share.total_travel_time;
  total_violation_time += sign * share.total_violation_time;
  total_break_allowance += sign * share.total_break_allowance;
}

void Solution_objective::update_summary(const Solution_objective& old_share, const Solution_objective& new_share) {
  // Taking away and adding fractions can leave a sum a hair below zero where it should be zero,
  // hence the clamp below. The counts are integers and need none.
  add(old_share, -1);
  add(new_share);
  for (double* sum : {&total_cost, &total_revenue, &total_travel_time, &total_violation_time, &total_break_allowance}) {
    *sum = std::max(*sum, 0.0);
  }
}

Route_objective Std_route_obj_calc::compute(const Route& route, const Route_order_stats& stats,
                                            const Route_totals& totals) const {
  // An empty route costs nothing, not even its fixed cost or penalties.
  if (stats.order_count == 0) return {};
  const double time = totals.paid_time();
  const double knee = params_.overtime_knee;
  const double full_time_cost = knee > 0 ? time_cost_with_knee(route, time, knee) : time_cost(route, time);
  const double free_time =
      (params_.unpaid_stem_time ? totals.stem_time : 0) + (params_.exclude_service_time ? stats.service_time : 0);
  // Unpaid time lowers the cost in proportion instead of shortening the time, so overtime is still
  // judged on the full time. If 10 hours cost 12 with overtime and 3 of them are free, 0.7 * 12 =
  // 8.4 remains. The test on `time` avoids a division by zero.
  const double paid_fraction = time > 0 ? 1 - free_time / time : 1;
  const double distance = totals.distance - (params_.unpaid_stem_distance ? totals.stem_distance : 0);
  const double cost =
      paid_fraction * full_time_cost + route.costs.fixed_cost + route.costs.cost_per_unit_distance * distance;
  return {cost + penalties(stats, totals), cost};
}

double Std_route_obj_calc::penalties(const Route_order_stats& stats, const Route_totals& totals) const {
  // Each kind of time has its own weight; one common price then turns their sum into cost.
  const double weighted_time = totals.violation_time * params_.violation_weight +
                               totals.transit_penalty * params_.transit_weight +
                               totals.break_allowance * params_.break_weight;
  return params_.time_penalty_cost * weighted_time +
         params_.distance_penalty_cost * (params_.cluster_separation + stats.zone_cost) * params_.zone_weight;
}

double Std_route_obj_calc::time_cost(const Route& route, double paid_time) {
  const double regular = route.workday.overtime_start.value;
  if (regular >= paid_time) return route.costs.cost_per_unit_time * paid_time;
  // `regular` is a length of time, not a time of day. With 8 regular hours at rate 1 and overtime
  // at rate 2, 10 hours cost 2 * 2 + 8 = 12.
  return route.costs.cost_per_unit_overtime * (paid_time - regular) + route.costs.cost_per_unit_time * regular;
}

int Std_folder_obj_comparator::compare(const Solution_objective& a, const Solution_objective& b) const {
  // More revenue and more orders are better, so these two comparisons take `b` first; the others
  // take `a` first because less is better.
  if (const int order = CompareWithTolerance(b.total_revenue, a.total_revenue)) return order;
  if (const int order = compare_counts(b.assigned_order_count, a.assigned_order_count)) return order;
  if (const int order = CompareWithTolerance(a.objective_value, b.objective_value)) return order;
  if (const int order = compare_travel_times(a.total_travel_time, b.total_travel_time)) return order;
  if (const int order = CompareWithTolerance(a.total_violation_time, b.total_violation_time)) return order;
  if (const int order = CompareWithTolerance(a.total_break_allowance, b.total_break_allowance)) return order;
  return compare_counts(a.used_route_count, b.used_route_count);
}

bool Std_folder_obj_comparator::better_insertion(const Route_evaluation& candidate,
                                                 const Route_evaluation& best) const {
  const bool candidate_finite = candidate.objective.value < kInfiniteCost;
  // A finite value beats an infinite one. If both are infinite, value and cost tell nothing and
  // travel time decides.
  if (candidate_finite != (best.objective.value < kInfiniteCost)) return candidate_finite;
  if (candidate_finite) {
    if (const int order = CompareWithTolerance(candidate.objective.value, best.objective.value)) return order < 0;
    if (const int order = CompareWithTolerance(candidate.objective.cost, best.objective.cost)) return order < 0;
  }
  if (const int order = compare_travel_times(candidate.totals.travel_time, best.totals.travel_time)) return order < 0;
  return candidate.totals.positive_leg_count < best.totals.positive_leg_count;
}

int Std_folder_obj_comparator::compare_travel_times(double a, double b) const {
  // Each of the two times may be off by the tolerance, so a gap of up to twice that counts as a
  // tie.
  if (std::abs(a - b) <= 2 * params_.time_tolerance) return 0;
  return CompareWithTolerance(a, b);
}

}  // namespace VRP::General
