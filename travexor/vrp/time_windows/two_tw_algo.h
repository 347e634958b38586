#pragma once

#include <vector>

#include "travexor/vrp/time_windows/tw_route.h"

namespace VRP::General {

/// Schedules a route with any mix of windows. Of the starts that keep every hard end and the route's limits it takes
/// the one of least wait + weight * violation, the earliest of equals.
class Two_tw_algo final : public Tw_algo {
 public:
  /// `weight` is the route time that one unit of violation is worth.
  explicit Two_tw_algo(double weight) : weight_(weight) {}

  std::unique_ptr<Tw_algo> clone() const override { return std::make_unique<Two_tw_algo>(*this); }
  Violation_flags schedule(Route_sequence& sequence) override;
  Violation_flags evaluate_insertion(const Route_sequence& sequence, Tw_insertion& insertion,
                                     Route_totals& totals) const override;

 private:
  double weight_;
  std::vector<Tw_reach> reach_;  ///< By position in the current route.
};

}  // namespace VRP::General
