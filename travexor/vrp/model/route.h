#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "travexor/vrp/model/depot.h"
#include "travexor/vrp/model/quantities.h"
#include "travexor/vrp/model/units.h"

namespace VRP {

enum class Break_kind : int32_t { kTimeWindow = 0, kMaxTravelTime = 1, kMaxWorkTime = 2 };

/// A rest of the driver, taken somewhere on a leg.
struct Break {
  int32_t id = 0;
  Break_kind kind = Break_kind::kTimeWindow;
  Duration duration;
  Time_window time_window{};        ///< Time-window breaks only.
  Duration limit{kInfinity};        ///< Travel since the previous break, or work since the route's start.
  Duration final_limit{kInfinity};  ///< On the route's last break: travel from it to the end.
  bool is_paid = true;
};

/// A depot where a route may unload and reload.
struct Renewal {
  const Depot* depot = nullptr;
  double service_time = 0;
};

/// When a route may start and how long it may be. Overtime is counted from the route's start.
struct Workday {
  Duration earliest_start;
  Duration latest_start;
  Duration overtime_start{kInfinity};
  Duration max_total_time{kInfinity};
  Duration max_total_travel_time{kInfinity};
  Distance max_total_distance{kInfinity};

  bool is_valid() const;
  bool operator==(const Workday&) const = default;
};

struct Cost_params {
  double fixed_cost = 0;
  double cost_per_unit_time = 1;
  double cost_per_unit_overtime = 1;
  double cost_per_unit_distance = 0;

  bool operator==(const Cost_params&) const = default;
};

/// A vehicle and its driver's day. Fields that have a setter are changed through it: it refuses what the engines
/// cannot handle, and then leaves the record as it was.
struct Route {
  static constexpr int32_t kMaxOrderCount = 5000;
  static constexpr int kMaxBreaks = 5;

  /// The area that a route is meant to serve.
  class Zone {
   public:
    virtual ~Zone() = default;
    /// 0 inside; outside, the distance to a soft zone or infinity for a hard one.
    virtual double penalty_at(Point point) const = 0;
  };

  Route(int32_t route_id, const Impedance_calc& calc, const Depot& virtual_depot)
      : id(route_id), impedance_calc(&calc), start_depot(&virtual_depot), end_depot(&virtual_depot) {}

  Status SetWorkday(const Workday& new_workday);
  Status SetCostParams(const Cost_params& new_costs);
  Status SetStartDepot(const Depot& depot, Duration service_time);
  Status SetEndDepot(const Depot& depot, Duration service_time);
  Status set_max_num_orders(int32_t count);
  void set_capacity(const Quantities& quantities) { capacities = quantities; }
  Status add_break(const Break& new_break);
  Status add_renewal(const Depot& depot, Duration service_time);
  Status add_specialty(int32_t specialty);

  /// Null when the route does not renew at that depot.
  const Renewal* get_renewal(int32_t depot_id) const;

  int32_t id;
  int32_t index = -1;  ///< Row in the compatibility matrix, given by `FinalizeProblem`.
  int32_t max_order_count = kMaxOrderCount;
  const Impedance_calc* impedance_calc;
  bool serves_only_assigned_orders = false;
  Workday workday;
  Cost_params costs;
  Quantities capacities{};
  const Depot* start_depot;
  const Depot* end_depot;
  double start_depot_service_time = 0;
  double end_depot_service_time = 0;
  const Zone* zone = nullptr;
  std::vector<Break> breaks;            ///< All of one kind, in the order in which they are taken.
  std::map<int32_t, Renewal> renewals;  ///< By depot ID.
  std::set<int32_t> specialties;
};

}  // namespace VRP
