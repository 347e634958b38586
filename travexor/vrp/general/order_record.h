#pragma once

#include <cstdint>

#include "travexor/vrp/model/order.h"
#include "travexor/vrp/model/violations.h"

namespace VRP::General {

class Route_record;

/// The engine's working record of one order.
struct Order_record {
  explicit Order_record(const Order& order) : definition(&order) {}

  int32_t id() const { return definition->id; }
  int32_t node() const { return definition->node; }
  /// Dense and ascending with the ID.
  int index() const { return definition->index; }
  bool is_routed() const { return route != nullptr; }
  double max_transit_time() const { return definition->pair ? definition->pair->max_transit_time : kInfinity; }

  /// Remembers why an insertion failed, as long as the order is unassigned.
  void record_order_violation(Violation_flags flags) {
    if (!is_routed()) violations |= flags;
  }

  const Order* definition;
  Order_record* pair_first = nullptr;   ///< On the second order of a pair. The first is always placed along with it.
  Order_record* pair_second = nullptr;  ///< On the first order of a pair.
  Route_record* route = nullptr;        ///< In the current solution; null while unassigned.
  int position = -1;                    ///< In that route's sequence.
  bool resequence_allowed = false;      ///< The running stage may insert, remove or move the order.
  bool route_fixed = false;             ///< The running stage must leave the order on its route.
  Violation_flags violations = 0;
};

}  // namespace VRP::General
