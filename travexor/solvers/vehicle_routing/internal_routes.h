#pragma once

#include <optional>
#include <string>
#include <vector>

#include "travexor/interfaces/vrp_result.h"
#include "travexor/search/location_record.h"
#include "travexor/solvers/framework/solve/barrier_loader.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/framework/vrp/solver_reports.h"

namespace kovu {
class RZVRPResult;
}

namespace kovu::vrp {

/// The routes' paths along the network, from a route solve with a context of its own ("Internal Route"): each route
/// visits its depots and orders in the order that the engine gave them and spends their service times there. A stop
/// with a `window_start` waits for it, as where the engine waited or took a break on the way, so that its times are
/// the vehicle routing solve's.
class InternalRoutes {
 public:
  /// A visit of a route. Times are UTC dates; the service is in impedance units.
  struct Stop {
    std::wstring route;
    std::wstring_view class_name;  ///< Where the row with the location lies.
    int32_t object_id = 0;
    std::wstring name;
    int32_t sequence = 0;
    std::optional<double> window_start;
    std::optional<double> window_end;
    double service = 0;
    StopRole role = StopRole::kOrder;
    int32_t role_id = 0;  ///< The row of Orders, DepotVisits or Breaks.
    /// The side it is served from, where the solve chose it; otherwise the row's CurbApproach.
    std::optional<CurbApproach> curb_approach;
    /// Where it lies on the network, when the row does not say, as for a break on the road.
    std::optional<LocationRecord> location;
  };

  /// `reports`: the solver's, which words its internal errors. `barrier_units`: for barrier classes whose cost fields
  /// are fixed ones, in these units, rather than one a network attribute.
  InternalRoutes(SolveSession& session, const VrpSolverReports& reports,
                 std::optional<SharedBarriers::FieldUnits> barrier_units = {});

  void Add(const Stop& stop) { stops_.push_back(stop); }
  bool empty() const { return stops_.empty(); }
  /// The route's row in the context's Routes keeps the object ID of its row in the fleet's Routes.
  void StartRoute(const std::wstring& route, double utc_start, int32_t route_id);

  /// Solves the routes; the context then holds their paths. A solve that fails, or that follows only some of the
  /// routes, fails the fleet's as one whose routes cannot be followed, after a warning with its reason. With
  /// `partial`, the caller fails in its own words: one that follows only some is told there, and one that fails
  /// passes on its own failure, code and reason.
  Ref<IRZContext> Solve(bool* partial = nullptr);
  /// Gives the result the context of the solved routes, none before a solve, and which row each stop stands for.
  void HandTo(RZVRPResult& result) const;
  /// The performance metrics of the solve, when it returned them.
  const std::wstring& performance_metrics() const { return performance_metrics_; }
  /// What the solve said of the route index.
  const std::vector<GPMessage>& route_index_messages() const { return route_index_messages_; }
  /// The shape of the route of that object ID; null when it has none.
  Ref<Geometry> ShapeOf(int32_t route_id) const;

 private:
  void Configure(RZSolver& solver);
  void WriteStops(IRZContext& context);

  SolveSession& session_;
  VrpSolverReports reports_;
  std::optional<SharedBarriers::FieldUnits> barrier_units_;
  std::vector<Stop> stops_;
  struct Start {
    std::wstring route;
    double utc;
    int32_t route_id;
  };
  std::vector<Start> starts_;
  Ref<IRZContext> context_;
  struct Role {
    int32_t stop_id;
    StopRole role;
    int32_t role_id;
  };
  std::vector<Role> roles_;
  std::wstring performance_metrics_;
  std::vector<GPMessage> route_index_messages_;
};

}  // namespace kovu::vrp
