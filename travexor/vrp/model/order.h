#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>

#include "travexor/vrp/model/impedance_calc.h"
#include "travexor/vrp/model/point.h"
#include "travexor/vrp/model/quantities.h"
#include "travexor/vrp/model/status.h"
#include "travexor/vrp/model/time_window.h"

namespace VRP {

enum class Anchor_rule : int32_t { kNone = 0, kFirst = 1, kLast = 2 };

enum class Assignment_rule : int32_t { kFree = 0, kPreserveRouteAndSequence = 1, kPreserveRoute = 2 };

struct Order;

/// A pickup and the delivery that must follow it on the same route.
struct Order_pair {
  const Order* first = nullptr;
  const Order* second = nullptr;
  double max_transit_time = kInfinity;  ///< From leaving the first order to arriving at the second.
};

/// The intersection at one end of the road that an order lies on.
struct Road_connection {
  int64_t eid = std::numeric_limits<int32_t>::min();
  double cost = kInfinity;
  Point location{};
};

/// A visit to be made. Fields that have a setter are changed through it: it refuses what the engines cannot handle,
/// and then leaves the record as it was.
struct Order {
  static constexpr int32_t kNoCurbNode = std::numeric_limits<int32_t>::min();

  explicit Order(int32_t order_id) : id(order_id) {}

  Status SetNodeID(int32_t new_node);
  /// Sets the node and makes it the first curb node.
  Status set_location(int32_t new_node);
  Status set_curb_location(int32_t first, int32_t second);
  Status SetSvcTime(Duration time);
  /// Either may be infinite: no bound.
  Status set_inbound_arrive_outbound_depart_time(Duration inbound, Duration outbound);
  Status set_assignment_rule(Assignment_rule rule, std::optional<int32_t> route, std::optional<int32_t> sequence);
  Status add_specialty(int32_t specialty);
  void set_dropoff_qty(const Quantities& quantities) { dropoff = quantities; }
  void set_pickup_qty(const Quantities& quantities) { pickup = quantities; }
  void set_revenue(double amount) { revenue = amount; }
  void set_from_intersect(const Road_connection& connection) { from_intersect = connection; }
  void set_to_intersect(const Road_connection& connection) { to_intersect = connection; }

  int32_t id;
  int32_t index = -1;  ///< Rank by ID, given by `FinalizeProblem`.
  int32_t node = no_node;
  std::array<int32_t, 2> curb_nodes{kNoCurbNode, kNoCurbNode};
  Point location;
  double service_time = 0;
  Time_window time_window;
  double inbound_arrive_time = -kInfinity;  ///< The route may not start before it.
  double outbound_depart_time = kInfinity;  ///< The route must have ended by it.
  Quantities dropoff{};
  Quantities pickup{};
  double revenue = 0;
  Anchor_rule anchor_rule = Anchor_rule::kNone;
  Assignment_rule assignment_rule = Assignment_rule::kFree;
  std::optional<int32_t> assigned_route;
  std::optional<int32_t> assigned_sequence;
  const Order_pair* pair = nullptr;  ///< Set by `add_order_pair`.
  bool either_side = true;           ///< The order may be approached from either side.
  Road_connection from_intersect;
  Road_connection to_intersect;
  std::set<int32_t> specialties;
};

}  // namespace VRP
