#pragma once

#include <span>
#include <vector>

#include "travexor/vrp/general/folder.h"

namespace VRP::General {

class Candidate;

/// Estimates how many orders each empty route will end up with, so that its first order is charged only a share of
/// the cost of opening it.
class Route_estimator {
 public:
  /// `base_share` is the part of a round trip that an order is charged whatever the estimates.
  Route_estimator(const Folder& folder, std::span<Order_record* const> orders, double base_share);

  /// What the candidate's order is charged for being alone in the route.
  double cost_share(const Candidate& candidate, const Route_record& route, const Route_evaluation& alone);

  /// The candidate goes into its best route, so the other empty routes lose it. Answers whether an estimate changed.
  bool withdraw(const Candidate& candidate);

 private:
  struct Estimate {
    double order_count = 0;
    int insertable_count = 0;
  };

  Estimate route_order_estimate(const Route_record& route, std::span<Order_record* const> orders) const;
  double order_count(const Route_record& route) const;
  double smallest_estimate(const Candidate& candidate, const Route_record& route);

  const Folder& folder_;
  double base_share_;
  std::vector<Estimate> estimates_;  ///< By route index.
  const Order_record* cached_order_ = nullptr;
  double cached_smallest_ = 0;
};

}  // namespace VRP::General
