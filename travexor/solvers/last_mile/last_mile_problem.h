#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "travexor/search/location_record.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/vrp/cached_costs.h"
#include "travexor/solvers/framework/vrp/date_range.h"
#include "travexor/solvers/framework/vrp/engine_coordinates.h"
#include "travexor/solvers/framework/vrp/solve_statistics.h"
#include "travexor/solvers/framework/vrp/solver_reports.h"
#include "travexor/solvers/last_mile/last_mile_settings.h"
#include "travexor/vrp/model/problem.h"

namespace kovu {

class SolveSession;
class Row;
class Table;
class NetworkDataset;

namespace lmd {

inline constexpr VrpSolverReports kReports(L"SolversLib\\RZLastMileDeliverySolver");

/// The units of a solve: of the analysis, of the network's attributes, and of the engine's time axis.
struct SolveUnits {
  LastMileSettings settings;
  /// Times of the impedance attribute and distances of the accumulated one, in the analysis units.
  double impedance_to_time = 1;
  double distance_to_units = 1;
  std::wstring distance_attribute;
  double days_per_time_unit = 1.0 / 1440;
  double one_year = 525960;
  /// The engine tells times apart to this, in time units.
  double time_quantum = 0x1p-29;
  /// How the network's coordinates become the engine's.
  EngineCoordinates coordinates;
  bool input_is_utc = false;
  /// Engine times count time units from this OLE date.
  double base_date = 0;
};

struct DepotEntry {
  int32_t id = 0;
  std::wstring name;
  std::optional<LocationRecord> location;
  int32_t node = -1;
  VRP::Depot* depot = nullptr;
};

struct OrderEntry {
  int32_t id = 0;
  std::wstring name;
  std::optional<LocationRecord> location;
  int32_t node = -1;
  /// The route, and the place on it, that the order keeps to; free when its AssignmentRule is null or asks to unassign.
  VRP::Assignment_rule assignment_rule = VRP::Assignment_rule::kFree;
  /// AssignmentRule 3: the order is left off every route.
  bool unassigned = false;
  std::optional<int32_t> route;
  std::optional<int32_t> sequence;
  std::optional<double> window_start, window_end, max_violation, inbound, outbound;
  VRP::Order* order = nullptr;
  /// The side it is served from: its CurbApproach, until the solve chooses one for an order without U-turns.
  CurbApproach curb_state = CurbApproach::kEitherSide;
  /// Whether the order keeps to the route that it names.
  bool Preserving() const {
    return assignment_rule == VRP::Assignment_rule::kPreserveRouteAndSequence ||
           assignment_rule == VRP::Assignment_rule::kPreserveRoute;
  }
  /// Unlocated, with invalid locations ignored.
  bool ignored = false;
};

struct RouteEntry {
  int32_t id = 0;
  std::wstring name;
  bool excluded = false;
  const DepotEntry* start_depot = nullptr;
  const DepotEntry* end_depot = nullptr;
  double earliest_start = 0;  ///< OLE dates, local to the start depot.
  double latest_start = 0;
  std::unique_ptr<CachedImpedanceCalc> impedance;
  std::unique_ptr<VRP::Route::Zone> zone;
  VRP::Route* route = nullptr;
  /// Those that loading found, as engine flags.
  VRP::Violation_flags violations = 0;
};

/// The problem of one solve, as read from the input classes, and what the output needs of it.
struct LastMileProblem {
  explicit LastMileProblem(const SolveUnits& solve_units, int dimensions)
      : units(solve_units),
        problem(std::make_unique<VRP::Problem>(&pool, solve_units.coordinates.projected, dimensions)),
        dimension_count(dimensions) {}

  SolveUnits units;
  CachedCosts costs;
  std::map<int32_t, DepotEntry> depots;
  std::map<int32_t, RouteEntry> routes;
  std::map<int32_t, OrderEntry> orders;
  std::map<std::wstring, int32_t> depot_names, route_names, order_names, zone_names;
  std::map<std::wstring, int32_t> specialty_ids;
  bool invalid_input = false;
  bool has_ignored_orders = false;
  bool has_no_u_turn_orders = false;
  /// The IDs of the orders of the engine problem by the route they keep (none first), then by Sequence (none first),
  /// then by ID: the orders pre-assigned to one route lie together, in the order of their places.
  std::vector<int32_t> orders_by_route;
  /// The days that the input's times lie on.
  DateRange dates;
  std::pmr::unsynchronized_pool_resource pool;
  std::unique_ptr<VRP::Problem> problem;
  int dimension_count;
  /// What the solve spent its time on and what its internal solves said.
  FleetSolveStatistics statistics;
  /// Places of the cost matrix, by node: the depot or order ID and whether it is a depot. An order without U-turns
  /// has three: passed either way, with the curb on the left and on the right.
  std::vector<std::pair<int32_t, bool>> places;
};

/// The number of capacity dimensions that the routes and orders use: the highest Capacity_i, DeliveryQuantity_i or
/// PickupQuantity_i with a value.
int CountQuantityDimensions(Table& routes, Table& orders);

/// The fields that a solve writes, which it empties first. Orders also get RouteName and Sequence.
inline constexpr std::wstring_view kOrderOutputFields[] = {L"ViolatedConstraint_1",
                                                           L"ViolatedConstraint_2",
                                                           L"ViolatedConstraint_3",
                                                           L"ViolatedConstraint_4",
                                                           L"FromPrevTravelTime",
                                                           L"FromPrevDistance",
                                                           L"ArriveCurbApproach",
                                                           L"DepartCurbApproach",
                                                           L"ArriveTime",
                                                           L"DepartTime",
                                                           L"WaitTime",
                                                           L"ViolationTime"};
inline constexpr std::wstring_view kRouteOutputFields[] = {L"ViolatedConstraint_1",
                                                           L"ViolatedConstraint_2",
                                                           L"ViolatedConstraint_3",
                                                           L"ViolatedConstraint_4",
                                                           L"OrderCount",
                                                           L"TotalCost",
                                                           L"RegularTimeCost",
                                                           L"OvertimeCost",
                                                           L"DistanceCost",
                                                           L"TotalTime",
                                                           L"TotalOrderServiceTime",
                                                           L"TotalTravelTime",
                                                           L"TotalDistance",
                                                           L"StartTime",
                                                           L"EndTime",
                                                           L"TotalWaitTime",
                                                           L"TotalViolationTime"};

/// Empties the fields of a row that the table has.
void ClearFields(Row& row, std::span<const std::wstring_view> fields);

/// The located rows of a class, by object ID.
using Locations = std::map<int32_t, LocationRecord>;

/// The orders that their own rule or their route's keeps out of the solve, whose places therefore do not matter: those
/// to be unassigned, and those whose RouteName names an excluded route.
std::set<int32_t> OrdersLeftOutByRule(SolveSession& session);

/// The rows that keep what an earlier solve wrote, as an excluded route is not read: the route's own, and those of the
/// orders that name it.
std::vector<KeptRows> RowsOfExcludedRoutes(SolveSession& session);

/// The orders give up the routes and places that an earlier solve wrote, as the reading of the orders does, before
/// anything can stop the solve: once the routes' outputs are emptied, no order may stay on a route.
void ClearEarlierAssignments(SolveSession& session);

/// Reads the input classes into the problem, warning of each bad row; fails once at the end when any was bad.
void BuildProblem(SolveSession& session, LastMileProblem& lmp, const Locations& depots, const Locations& orders);

/// Each order ignored for its place is told of, and gives up the route and Sequence that it was to keep, so that the
/// answer shows it on no route. Only once the problem is built, its costs included: a solve that fails or is cancelled
/// before changes none of them.
void ForgetIgnoredPreassignments(SolveSession& session, const LastMileProblem& lmp);

/// An OLE date, local to a location unless the input is in UTC, on the engine's time axis.
VRP::Duration ToEngineTime(const NetworkDataset& network, const SolveUnits& units, std::wstring_view class_name,
                           const std::optional<LocationRecord>& location, double date);

/// Puts the times of orders and routes on the engine's axis, which starts 11 days before the first input day.
void SetEngineTimes(SolveSession& session, LastMileProblem& lmp);

}  // namespace lmd
}  // namespace kovu
