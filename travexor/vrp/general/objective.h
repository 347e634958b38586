#pragma once

#include "travexor/vrp/general/route_totals.h"
#include "travexor/vrp/model/route.h"

namespace VRP::General {

/// The weights and switches by which routes are valued.
struct Objective_params {
  bool spatial_clustering = false;
  double violation_weight = 1;
  double transit_weight = 1;
  double zone_weight = 0;
  double break_weight = 1;
  double cluster_separation = 0;
  bool unpaid_stem_time = false;
  bool unpaid_stem_distance = false;
  double overtime_knee = -1;  ///< When positive, time beyond it costs quadratically, which evens out the routes.
  bool exclude_service_time = false;
  double time_penalty_cost = 1;
  double distance_penalty_cost = 1;  ///< 0 in local-orders mode, which has no zone term.
  double time_tolerance = 0;
};

struct Route_objective {
  double value = 0;  ///< Cost plus penalties: what the engine minimises.
  double cost = 0;
};

/// A route as it is, or as it would be after a change.
struct Route_evaluation {
  Route_objective objective{};
  Route_order_stats stats{};
  Route_totals totals{};
};

/// Sums over routes: a whole solution, or one route's share of it.
struct Solution_objective {
  double objective_value = 0;
  double total_cost = 0;
  int used_route_count = 0;
  int assigned_order_count = 0;
  double total_revenue = 0;
  double total_travel_time = 0;
  double total_violation_time = 0;
  double total_break_allowance = 0;

  static Solution_objective of(const Route_evaluation& route);
  /// Worse than any solution.
  static Solution_objective worst() { return {.objective_value = kInfiniteCost}; }

  void add(const Solution_objective& share, int sign = 1);
  /// Exchanges one route's share for its new one.
  void update_summary(const Solution_objective& old_share, const Solution_objective& new_share);
};

/// Values one route.
class Std_route_obj_calc {
 public:
  explicit Std_route_obj_calc(const Objective_params& params) : params_(params) {}

  Route_objective compute(const Route& route, const Route_order_stats& stats, const Route_totals& totals) const;
  /// What `value` adds to `cost`.
  double penalties(const Route_order_stats& stats, const Route_totals& totals) const;
  /// The cost of `paid_time` with overtime.
  static double time_cost(const Route& route, double paid_time);

 private:
  const Objective_params& params_;
};

/// Ranks solutions, and alternatives for one route.
class Std_folder_obj_comparator {
 public:
  explicit Std_folder_obj_comparator(const Objective_params& params) : params_(params) {}

  /// -1 when `a` is better, 1 when `b` is. Revenue and the number of orders served go before any cost.
  int compare(const Solution_objective& a, const Solution_objective& b) const;
  bool better(const Solution_objective& a, const Solution_objective& b) const { return compare(a, b) < 0; }
  /// A tie keeps `best`.
  bool better_insertion(const Route_evaluation& candidate, const Route_evaluation& best) const;

 private:
  int compare_travel_times(double a, double b) const;

  const Objective_params& params_;
};

/// Whether the value lies above a bound; `kInfiniteCost` bounds nothing.
inline bool cost_exceeds(const Route_objective& objective, double bound) {
  return bound < kInfiniteCost && CompareWithTolerance(objective.value, bound) > 0;
}

}  // namespace VRP::General
