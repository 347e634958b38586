#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "travexor/vrp/engine/disposable.h"
#include "travexor/vrp/model/quantities.h"
#include "travexor/vrp/model/status.h"
#include "travexor/vrp/model/stop_kind.h"
#include "travexor/vrp/model/units.h"
#include "travexor/vrp/model/violations.h"

namespace VRP {

struct Solution_summary {
  double total_cost = 0;
  double objective_value = 0;  ///< Cost plus penalties.
  int32_t assigned_order_count = 0;
  int32_t used_route_count = 0;
  double total_distance = 0;
  double total_time = 0;
  double total_travel_time = 0;
  double total_violation_time = 0;
  double total_wait_time = 0;
};

/// One visit of an exported route.
struct Stop_export {
  Stop_kind kind = Stop_kind::kDepot;
  int32_t id = 0;  ///< A renewal has its depot's ID; -1 is the missing depot of a route.
  int32_t node = 0;
  int32_t sequence = 0;  ///< Counted from 1.
  Duration service_time;
  Duration wait_time;
  Duration violation_time;
  Duration service_start;
  Duration leg_travel_time;  ///< From the previous exported stop.
  Distance leg_distance;
  double relative_position = 0;  ///< For a break: how much of its leg is driven before it, from 0 to 1.
  Quantities loaded{};           ///< Goods taken on here that come from or go to a depot.
  Quantities unloaded{};
};

/// A route with violations has no totals and no stops; a route without orders has no stops.
struct Route_export {
  int32_t route_id = 0;
  Violation_flags violations = 0;
  double cost = 0;
  int32_t order_count = 0;
  Distance distance;
  Distance stem_distance;  ///< Of the first and the last leg.
  Duration total_time;
  Duration stem_time;
  Duration travel_time;
  Duration violation_time;
  Duration wait_time;
  Duration unpaid_break_time;
  std::vector<Stop_export> stops;
  Status status = Status::kOk;
};

struct Routes_export {
  std::vector<Route_export> routes{};
  Status status = Status::kOk;
};

struct Unassigned_export {
  std::map<int32_t, Violation_flags> orders{};  ///< By order ID: what kept the order out, 0 when nothing is known.
  Status status = Status::kOk;
};

/// A view of an environment's current routes.
class Solution : public Disposable_base {
 public:
  virtual Solution_summary summary() const = 0;
  virtual std::vector<std::wstring> diagnostics() const = 0;
  virtual Routes_export export_routes() const = 0;
  virtual Route_export export_route(int32_t route_id) const = 0;
  virtual Unassigned_export export_unassigned_orders() const = 0;
  /// The violations found when the route was last evaluated.
  virtual Violation_flags route_violations(int32_t route_id) const = 0;
};

}  // namespace VRP
