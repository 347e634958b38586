#pragma once

#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/framework/vrp/engine_coordinates.h"
#include "travexor/solvers/framework/vrp/route_zone.h"
#include "travexor/solvers/vehicle_routing/vrp_clock.h"
#include "travexor/solvers/vehicle_routing/vrp_cost_matrix.h"
#include "travexor/solvers/vehicle_routing/vrp_settings.h"
#include "travexor/vrp/engine/stages.h"
#include "travexor/vrp/model/problem.h"

namespace kovu::vrp {

/// A located depot. Its engine ID is its object ID, its node its place in the cost matrix.
struct DepotInput {
  int32_t object_id = 0;
  std::wstring name;
  LocationRecord location;
  int32_t node = VRP::no_node;
};

/// A located order that takes part in the solve.
struct OrderInput {
  int32_t object_id = 0;
  std::wstring name;
  LocationRecord location;
  int32_t node = VRP::no_node;
  /// Of an order that allows no U-turn: the nodes of passing it with the curb on the left and on the right.
  int32_t left_node = VRP::no_node;
  int32_t right_node = VRP::no_node;
  /// Where the routes serve it: its CurbApproach, until the solve chooses a side for an order without U-turns.
  CurbApproach side = CurbApproach::kEitherSide;
  int32_t pair = -1;  ///< Object ID of the other order of its pair.
  /// Of an order that keeps its route: the route's object ID and, when its place is fixed, its Sequence; -1 for none.
  int32_t route_id = -1;
  int32_t sequence = -1;
  /// Its AssignmentRule is PreserveRoute: it keeps its route, and its Sequence says only where the loader puts it.
  bool preserves_route_only = false;
};

/// A break of a route, and the Sequence that fixes its place among the route's pre-assigned stops; -1 for none.
struct SequencedBreak {
  int32_t id = 0;
  int32_t sequence = -1;
};

/// A route that may be used. Its engine ID is its object ID.
struct RouteInput {
  int32_t object_id = 0;
  std::wstring name;
  const DepotInput* start_depot = nullptr;
  const DepotInput* end_depot = nullptr;
  /// In the order of their Precedence, as the engine route has them.
  std::vector<SequencedBreak> breaks;
  /// The ViolatedConstraint codes that its empty state or its pre-assignment breaks; 0 while it has none. A route
  /// with any keeps the rows of its stops as they were given.
  uint32_t violations = 0;
};

/// A visit to a renewal depot at a fixed place of its route, one for each value of the Sequences of a RouteRenewals
/// row.
struct RenewalVisit {
  int32_t renewal_row = 0;  ///< The object ID of the RouteRenewals row.
  int32_t depot_id = 0;
  int32_t route_id = 0;
  int32_t sequence = 0;
  friend auto operator<=>(const RenewalVisit& a, const RenewalVisit& b) {
    return std::tie(a.route_id, a.sequence, a.depot_id) <=> std::tie(b.route_id, b.sequence, b.depot_id);
  }
  friend bool operator==(const RenewalVisit&, const RenewalVisit&) = default;
};

/// Everything read from the analysis classes for one solve, and the engine problem made of it.
struct Inputs {
  Ref<Table> orders_table;
  Ref<Table> depots_table;
  Ref<Table> routes_table;
  std::vector<DepotInput> depots;
  std::vector<OrderInput> orders;
  std::vector<RouteInput> routes;
  /// By upper-cased name.
  std::map<std::wstring, size_t> depot_by_name;
  std::map<std::wstring, size_t> order_by_name;
  std::map<std::wstring, size_t> route_by_name;
  /// Orders whose AssignmentRule leaves them out, by object ID.
  std::vector<int32_t> excluded_orders;
  /// The orders, by the route they keep (-1 for none), then by Sequence (-1 for none), then by object ID: those that
  /// keep their route lie together, in the order of their places.
  std::vector<const OrderInput*> orders_by_route;
  /// Sorted as the orders are: by route, then Sequence, then depot.
  std::vector<RenewalVisit> renewal_visits;

  std::unique_ptr<InternalCostMatrix> matrix;
  std::vector<std::unique_ptr<CachedImpedanceCalc>> route_costs;
  std::vector<std::unique_ptr<PolygonZone>> zones;
  /// The RouteRenewals row of each route and depot.
  std::map<std::pair<int32_t, int32_t>, int32_t> renewal_rows;
  std::unique_ptr<VRP::Problem> problem;

  const DepotInput* FindDepot(const std::wstring& name) const;
  const RouteInput* FindRoute(const std::wstring& name) const;
  const RouteInput* RouteById(int32_t id) const;
  RouteInput* RouteById(int32_t id) { return const_cast<RouteInput*>(static_cast<const Inputs*>(this)->RouteById(id)); }
  const OrderInput* OrderById(int32_t id) const;
  OrderInput* OrderById(int32_t id) { return const_cast<OrderInput*>(static_cast<const Inputs*>(this)->OrderById(id)); }
  /// Whether an order allows no U-turn, so that its side is chosen between passes of the engine.
  bool has_no_u_turn_orders = false;
  const DepotInput* DepotById(int32_t id) const;
  /// Where the orders are, which share one time zone where times are local: a route without a start depot starts at
  /// its first order.
  LocationRecord orders_place;
  /// Where a route's start times are local, and the times of a break of it that has no place of its own: at its start
  /// depot, or else at its orders.
  const LocationRecord& ClockPlaceOf(const RouteInput& route) const {
    return route.start_depot ? route.start_depot->location : orders_place;
  }
};

/// Where the costs between the depots and orders come from.
struct CostSource {
  /// Of a large problem, each order's row holds only its nearest destinations.
  std::optional<PartialMatrix> partial;
  /// Costs and the nodes of the depots and orders that the engine supplied, in place of the cost-matrix solve.
  std::vector<VRP::InjectedCost> injected_costs;
  std::vector<VRP::InjectedLocation> injected_locations;
};

/// How the solve gets its costs: the engine's own when it supplies any from the files that the settings file names,
/// and a partial matrix for a large problem where the engine can take one.
CostSource ChooseCostSource(SolveSession& session, const VRPSettings& settings, const VRP::Engine& engine);

/// Reads every class of the fleet and builds the engine problem on `resource`, its points and zones in the engine's
/// `coordinates`. Every bad value is a warning that names its row; after all rows have been read, any such warning
/// fails the solve. Only an input that has passed every check has the roads of its orders connected, where
/// `road_connections` asks for that, and then the internal cost matrix between its depots and orders solved, or takes
/// the costs and nodes that the engine supplies in its place.
Inputs BuildProblem(SolveSession& session, const VRPSettings& settings, Clock& clock, const CostSource& source,
                    const EngineCoordinates& coordinates, bool road_connections, std::pmr::memory_resource* resource);

/// Upper-cased, so that names match without regard to case.
std::wstring NameKey(const std::wstring& name);

}  // namespace kovu::vrp
