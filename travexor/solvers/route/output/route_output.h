#pragma once

#include <optional>
#include <span>

#include "platform/store/edit_scope.h"
#include "platform/store/random_access_cursor.h"
#include "travexor/context/traversal/edge_shapes.h"
#include "travexor/solvers/framework/solver_output.h"
#include "travexor/solvers/route/output/stop_schedule.h"
#include "travexor/solvers/route/search/leg_search.h"

namespace kovu::route {

/// Writes solved routes: their rows in Routes, the results in the rows of their stops and, if the solve keeps one, the
/// traversal result. A field that a class lacks is passed over.
class RZRouteOutput final : public RZSolverOutput {
 public:
  RZRouteOutput(const RouteJob& job, Table& routes);

  /// There is a leg between any two stops, and a visit for each unless the route has no times. `start` is the UTC date
  /// from which costs that depend on time are read, if they are.
  void WriteRows(const RouteRequest& route, std::span<const Leg> legs, std::span<const Visit> visits,
                 std::optional<TimeOfDay> start);
  /// Where the routes follow their edges, reads the streets of the legs before WriteRows, so that each edge row is
  /// written with its shape rather than stored again once the route shapes are made.
  void ReadEdgeShapes(std::span<const Leg> legs);
  /// After the last route.
  void Close();

 protected:
  Ref<Geometry> ShapeOfEdgeRow(const TraversedEdge& edge) override;

 private:
  struct StopRow;
  struct Delays {
    double wait = 0;
    double violation = 0;
  };
  struct DateFields {
    int begin;
    int end;
    int begin_utc;
    int end_utc;
  };
  struct DelayFields {
    int wait = -1;
    int violation = -1;
  };

  void OpenRouteTraversalResult();
  DelayFields FindDelayFields(const Table& table, std::wstring_view prefix) const;
  Ref<Row> CreateRouteRow(const RouteRequest& route);
  StopRow ReadStop(const Stop& stop, double wait);
  void WriteStopTimes(Row& row, const Visit& visit, const Delays& so_far) const;
  void WriteTotals(Row& row, std::span<const int> fields) const;
  std::wstring NameOf(const RouteRequest& route);

  const RouteJob& job_;
  Table& routes_;
  WriteBatch batch_;
  RandomAccessCursor stops_;
  int32_t stops_source_ = -1;
  /// Until Close, while the traversal result is written.
  std::optional<EdgeRowShapes> edge_shapes_;

  int arrive_curb_;
  int depart_curb_;
  std::vector<int> own_costs_;
  std::vector<int> running_totals_;
  std::vector<int> route_totals_;
  DateFields stop_dates_;
  DateFields route_dates_;
  DelayFields stop_delays_;
  DelayFields running_delays_;
  DelayFields route_delays_;
};

}  // namespace kovu::route
