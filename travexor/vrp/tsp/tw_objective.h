#pragma once

#include <algorithm>
#include <limits>
#include <vector>

#include "travexor/vrp/general/objective.h"
#include "travexor/vrp/tsp/sequencing_context.h"

namespace VRP::General {

/// What a sequence is judged by: its cost, then its travel time. A default one is that of an infeasible sequence.
struct Tw_objective {
  /// Worse than any feasible sequence, and better than an infeasible one.
  static Tw_objective worst() { return {std::numeric_limits<double>::max(), kInfinity}; }

  bool operator==(const Tw_objective&) const = default;

  double cost = kInfinity;
  double travel_time = kInfinity;
};

/// Prices sequences for one route and compares them within the problem's tolerances.
class Tw_judge {
 public:
  explicit Tw_judge(const Sequencing_context& context)
      : context_(context),
        cost_tolerance_(context.route->max_order_count * context.violation_weight * context.time_tolerance) {}

  const Sequencing_context& context() const { return context_; }

  double cost(double duration, double distance, double lateness) const {
    const Route& route = *context_.route;
    return Std_route_obj_calc::time_cost(route, duration) + distance * route.costs.cost_per_unit_distance +
           lateness * context_.violation_weight * context_.time_penalty_cost;
  }

  bool better(const Tw_objective& a, const Tw_objective& b) const {
    const double tolerance = above_rounding(cost_tolerance_, a.cost, b.cost);
    if (b.cost - a.cost > tolerance) return true;
    return a.cost - b.cost <= tolerance &&
           b.travel_time - a.travel_time > above_rounding(context_.tie_tolerance(), a.travel_time, b.travel_time);
  }

 private:
  static double above_rounding(double tolerance, double a, double b) {
    return std::max(tolerance, std::min(a, b) * kRelativeTolerance);
  }

  Sequencing_context context_;
  double cost_tolerance_;
};

/// The objectives that a descent has passed. "Better within a tolerance" is not transitive, so a descent could
/// otherwise go round in a circle for ever.
class Tw_descent {
 public:
  /// False if the descent has been at this objective before.
  bool advance_to(const Tw_objective& objective) {
    if (std::ranges::find(passed_, objective) != passed_.end()) return false;
    passed_.push_back(objective);
    return true;
  }

 private:
  std::vector<Tw_objective> passed_;
};

}  // namespace VRP::General
