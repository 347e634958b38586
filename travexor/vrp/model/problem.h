#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <memory_resource>
#include <vector>

#include "travexor/vrp/model/distance_calc.h"
#include "travexor/vrp/model/order.h"
#include "travexor/vrp/model/route.h"
#include "travexor/vrp/model/violations.h"

namespace VRP {

/// How much the penalties count against the routes' costs.
struct Objective_weights {
  bool spatial_clustering = false;
  double violation_weight = 1;
  double transit_weight = 1;
  double zone_weight = 0;
};

/// Rates, averaged over the routes, that turn penalties into money.
struct Penalty_costs {
  double time_penalty_cost = 1;      ///< Per unit of time.
  double combined_time_cost = 1;     ///< Per unit of time, the cost of the distance driven in it included.
  double distance_penalty_cost = 1;  ///< Per meter, the cost of the time to drive it included.
};

/// What the routes' impedance calculators answer, and in which units.
struct Impedance_config {
  int32_t largest_node = -1;
  double time_tolerance = 0;  ///< Travel times tie within twice this.
  bool has_distance = false;
  double time_units_per_second = 1;
  double distance_units_per_meter = 1;
};

/// One routing problem. A solver fills it, calls `FinalizeProblem` and hands it to an engine; it then stays unchanged
/// while the engine's environment lives. Records keep their addresses and are listed by ascending ID.
class VRPProblemData {
 public:
  VRPProblemData(std::pmr::memory_resource* resource, bool projected, int capacity_count);
  VRPProblemData(const VRPProblemData&) = delete;
  VRPProblemData& operator=(const VRPProblemData&) = delete;

  /// Each answers the record with that ID, created when absent; null for a negative ID (for depots, one below -1) or
  /// when memory runs out. The route keeps a reference to the calculator.
  Depot* add_depot(int32_t id);
  Order* add_order(int32_t id);
  Route* add_route(int32_t id, const Impedance_calc& impedance_calc);

  /// The first order must only pick up, and the second deliver exactly that.
  Status add_order_pair(Order* first, Order* second, Duration max_transit_time);
  /// Also dissolves the order's pair.
  void remove_order(int32_t id);

  Status set_objective_params(const Objective_weights& weights);
  Status set_penalty_cost_params(const Penalty_costs& costs);
  Status set_impedance_calc_config(const Impedance_config& config);

  /// The routes' mean cost rates, with time and distance traded at 1000 meters a minute. Needs at least one route and
  /// the units of `set_impedance_calc_config`.
  Penalty_costs average_penalty_costs() const;

  /// Sets the extent, numbers orders and routes and works out which route can serve which order. Call it after the
  /// last change to a record.
  void FinalizeProblem();

  /// Why the route cannot serve the order even alone; 0 when it may.
  Violation_flags route_order_flags(const Route& route, const Order& order) const;

  /// Null when absent.
  Depot* find_depot(int32_t id);
  Order* find_order(int32_t id);
  const Order* find_order(int32_t id) const;
  Route* find_route(int32_t id);
  const Route* find_route(int32_t id) const;

  const std::pmr::map<int32_t, Depot>& depots() const { return depots_; }
  const std::pmr::map<int32_t, Order>& orders() const { return orders_; }
  const std::pmr::map<int32_t, Route>& routes() const { return routes_; }
  const std::pmr::list<Order_pair>& order_pairs() const { return order_pairs_; }
  const Depot& virtual_depot() const { return depots_.at(Depot::kVirtualId); }
  const Distance_calc& distance_calc() const { return *distance_calc_; }
  int capacity_count() const { return capacity_count_; }
  const Objective_weights& objective_weights() const { return objective_weights_; }
  const Penalty_costs& penalty_costs() const { return penalty_costs_; }
  const Impedance_config& impedance_config() const { return impedance_config_; }
  double time_tolerance() const { return impedance_config_.time_tolerance; }
  /// The kinds of all time windows, combined.
  uint32_t time_window_mask() const { return time_window_mask_; }
  bool uses_specialties() const { return uses_specialties_; }
  bool has_zones() const { return has_zones_; }

 private:
  void measure_extent();
  void summarize_features();
  void number_records();
  void fill_compatibility();

  int capacity_count_;
  std::pmr::map<int32_t, Depot> depots_;
  std::pmr::map<int32_t, Order> orders_;
  std::pmr::map<int32_t, Route> routes_;
  std::pmr::list<Order_pair> order_pairs_;
  std::unique_ptr<Distance_calc> distance_calc_;
  Penalty_costs penalty_costs_;
  Impedance_config impedance_config_;
  Objective_weights objective_weights_;
  std::vector<Violation_flags> compatibility_;  ///< A row per route index, a column per order index.
  uint32_t time_window_mask_ = 0;
  bool uses_specialties_ = false;
  bool has_zones_ = false;
};

/// The engines' name for it.
using Problem = VRPProblemData;

}  // namespace VRP
