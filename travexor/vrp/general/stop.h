#pragma once

#include <cstdint>
#include <span>

#include "travexor/vrp/general/order_record.h"
#include "travexor/vrp/model/route.h"
#include "travexor/vrp/model/stop_kind.h"

namespace VRP::General {

/// A position or an index that does not exist.
inline constexpr int kNone = -1;

/// One visit of a route with its schedule. Stops are plain values, so that a trial copy of a route is one block copy.
///
/// A break has no node: the legs into it and out of it are zero, and one break of each run of consecutive breaks
/// carries the travel between the stops around the run in its `service_time`.
struct Stop {
  static Stop of_depot(const Depot& depot, double service_time);
  static Stop of_order(Order_record& order);
  static Stop of_break(const Route& route, int slot);
  static Stop of_renewal(const Renewal& renewal);

  bool is_order() const { return kind == Stop_kind::kOrder; }
  bool is_break() const { return kind == Stop_kind::kBreak; }
  bool is_renewal() const { return kind == Stop_kind::kRenewal; }
  /// Depots and renewals, where the vehicle unloads and reloads.
  bool is_at_depot() const { return kind == Stop_kind::kDepot || kind == Stop_kind::kRenewal; }
  bool is_anchored(Anchor_rule rule) const { return order && order->definition->anchor_rule == rule; }

  /// Orders only.
  Point location() const { return order->definition->location; }
  double inbound_arrive_time() const { return order ? order->definition->inbound_arrive_time : -kInfinity; }
  double outbound_depart_time() const { return order ? order->definition->outbound_depart_time : kInfinity; }
  Order_record* pair_first() const { return order ? order->pair_first : nullptr; }
  Order_record* pair_second() const { return order ? order->pair_second : nullptr; }
  double arrival() const { return service_start - wait_time; }
  double departure() const { return service_start + service_time; }
  Impedance leg() const { return {Duration{leg_travel_time}, Distance{leg_distance}}; }

  /// Goods that an order takes to a depot or gets from one, as opposed to those that travel within a pair.
  const Quantities& depot_pickups() const;
  const Quantities& depot_deliveries() const;

  Stop_kind kind = Stop_kind::kDepot;
  int32_t id = 0;  ///< A renewal has its depot's ID.
  int32_t node = no_node;
  int break_slot = kNone;   ///< Index among the route's breaks.
  int order_index = kNone;  ///< Names the stop in tabu lists: an order's index, or a label given by the search.
  Order_record* order = nullptr;
  double service_time = 0;
  double leg_travel_time = 0;  ///< From the previous stop.
  double leg_distance = 0;
  double service_start = -kInfinity;
  double wait_time = 0;
  double violation_time = 0;
  Time_window time_window{};  ///< For a break, shifted by the leg that it is taken on.
};

/// The nearest depot or renewal from `position` on, and from it back.
int next_depot_visit(std::span<const Stop> stops, int position);
int previous_depot_visit(std::span<const Stop> stops, int position);

/// Whether `stop` is a paired order that is interchangeable with `order`. Runs of such orders are kept together.
bool same_order_profile(const Order_record& order, const Stop& stop);

/// The penalty for taking `transit_time` between the orders of a pair when the direct drive would be shorter.
double transit_penalty(const Route& route, const Order_pair& pair, double transit_time);

}  // namespace VRP::General
