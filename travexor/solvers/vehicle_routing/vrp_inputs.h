#pragma once

#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <vector>

#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/vehicle_routing/route_zone.h"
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
};

/// A route that may be used. Its engine ID is its object ID.
struct RouteInput {
  int32_t object_id = 0;
  std::wstring name;
  const DepotInput* start_depot = nullptr;
  const DepotInput* end_depot = nullptr;
  /// Where its times are local: its start depot, or else its end depot.
  const DepotInput* clock_depot() const { return start_depot ? start_depot : end_depot; }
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
  /// The stops that the loader puts into each route first, by route ID.
  std::map<int32_t, std::vector<VRP::Load_item>> preassigned;

  std::unique_ptr<InternalCostMatrix> matrix;
  std::vector<std::unique_ptr<RouteImpedance>> route_costs;
  std::vector<std::unique_ptr<RouteZone>> zones;
  /// The RouteRenewals row of each route and depot.
  std::map<std::pair<int32_t, int32_t>, int32_t> renewal_rows;
  std::unique_ptr<VRP::Problem> problem;

  const DepotInput* FindDepot(const std::wstring& name) const;
  const RouteInput* FindRoute(const std::wstring& name) const;
  const RouteInput* RouteById(int32_t id) const;
  const OrderInput* OrderById(int32_t id) const;
  OrderInput* OrderById(int32_t id) { return const_cast<OrderInput*>(static_cast<const Inputs*>(this)->OrderById(id)); }
  /// Whether an order allows no U-turn, so that its side is chosen between passes of the engine.
  bool has_no_u_turn_orders = false;
  const DepotInput* DepotById(int32_t id) const;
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

/// Reads Depots, Orders and Routes, solves the internal cost matrix between the depots and orders, and builds the
/// engine problem on `resource`. Every bad value is a warning that names its row; after all rows have been read, any
/// such warning fails the solve.
Inputs BuildProblem(SolveSession& session, const VRPSettings& settings, Clock& clock, const CostSource& source,
                    std::pmr::memory_resource* resource);

/// Upper-cased, so that names match without regard to case.
std::wstring NameKey(const std::wstring& name);

}  // namespace kovu::vrp
