#pragma once

#include "travexor/vrp/model/point.h"
#include "travexor/vrp/model/tolerance.h"

namespace VRP::General {

/// What a route's orders add up to, whatever their sequence.
struct Route_order_stats {
  int order_count = 0;
  double service_time = 0;
  double revenue = 0;
  int paired_order_count = 0;  ///< Pairs with both orders in the route.
  Point seed{};                ///< Written by the zone evaluator.
  double zone_cost = 0;
};

/// What a route's schedule adds up to.
struct Route_totals {
  double total_time = 0;  ///< Running time plus waits.
  double distance = 0;
  double stem_time = 0;  ///< Of the first and the last leg.
  double stem_distance = 0;
  double travel_time = 0;
  double running_time = 0;  ///< Travel, service and breaks: the route's fixed time.
  double violation_time = 0;
  double wait_time = 0;
  double transit_penalty = 0;
  double unpaid_break_time = 0;
  double break_allowance = 0;         ///< Allowance that maximum-time breaks leave unused by being taken early.
  int violation_count = 0;            ///< Stops that are late.
  int positive_leg_count = 0;         ///< Legs that take time.
  double inbound_limit = -kInfinity;  ///< The route may not start before it.
  double outbound_limit = kInfinity;  ///< The route must have ended by it.

  double paid_time() const { return total_time - unpaid_break_time; }
};

}  // namespace VRP::General
