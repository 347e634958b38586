#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/store/edit_scope.h"
#include "platform/store/random_access_cursor.h"
#include "travexor/context/traversal/edge_shapes.h"
#include "travexor/solvers/closest_facility/facility_job.h"
#include "travexor/solvers/closest_facility/output/own_cost_overflows.h"
#include "travexor/solvers/framework/solver_output.h"

namespace kovu::cf {

/// A pair that a search has kept.
struct FoundRoute {
  const LocationRecord& incident;
  const LocationRecord& facility;
  int32_t rank;
  /// The impedance, with the added costs of both.
  double cost;
  /// In the order of travel; none when both lie on one junction.
  std::span<const PathStep> steps;
};

/// How the costs that depend on the time of day are priced on a route that arrives by a time.
enum class ArrivalPricing {
  /// From the start that its impedance gives, in the order of travel. An impedance that is no time gives no start, and
  /// its route is priced as kBackFromTheEnd.
  kFromTheStart,
  /// As a search from the end meets each street, by the moment at which the trip leaves it.
  kBackFromTheEnd,
};

/// Writes routes, without their shapes, and the traversal result of those between one BeginTraversal and its
/// EndTraversal. Every route is written in the order of travel, whichever way it was searched.
class RZClosestFacilityOutput final : public RZSolverOutput {
 public:
  /// `routes` has the fields of CFRoutes.
  RZClosestFacilityOutput(const FacilityJob& job, Table& routes, Options options, ArrivalPricing arrival_pricing);

  void BeginTraversal();
  /// From here until EndTraversal each edge row is written with its shape, from the features that ReadEdgeShapes has
  /// read, instead of being given it when the routes' lines are made.
  void ShapeEdgesAsWritten();
  /// Reads at once the features of the edges that the next routes pass, after those read ahead.
  void ReadEdgeShapes(std::span<const Edge> edges);
  /// As ReadEdgeShapes, but on a thread of its own while the routes of the edges read before are written. Reads ahead
  /// are done in the order asked; FinishReadingEdgeShapes waits for the earliest of them.
  void ReadEdgeShapesAhead(std::span<const Edge> edges);
  void FinishReadingEdgeShapes();
  /// False, and nothing written, where the route's total in an accumulated attribute is beyond the largest number: the
  /// own costs of the incident and the facility add up beyond it, or its path's costs push their sum beyond it. That
  /// facility counts as not found, as one whose impedance does so is not found by the searches.
  bool WriteRoute(const FoundRoute& route);
  /// Reads the own costs of all incidents and facilities of the job, for the searches to find as many as are asked for
  /// where some do not count.
  OwnCostOverflows FindOwnCostOverflows();
  void EndTraversal();

 private:
  Ref<Geometry> ShapeOfEdgeRow(const TraversedEdge& edge) override;

  /// The incidents or the facilities.
  struct InputClass {
    std::wstring_view name;
    Table* table;
    RandomAccessCursor rows;
    int name_field;
    std::vector<int> cost_fields;
    /// In the routes.
    int id_field;
    int curb_field;
    int32_t source_id = -1;
  };
  struct RouteEnd;

  InputClass OpenInputClass(std::wstring_view name, Table& table, std::wstring_view id_field,
                            std::wstring_view curb_field) const;
  RouteEnd ReadEnd(InputClass& input, const LocationRecord& location) const;
  EdgeRowShapes::FeatureIds FeaturesOf(std::span<const Edge> edges) const;
  void WriteTimes(Row& row, const RouteEnd& start, const RouteEnd& end) const;
  double ImpedanceInDays(double impedance) const;

  const FacilityJob& job_;
  Table& routes_;
  WriteBatch batch_;
  const double utc_time_;
  const ArrivalPricing arrival_pricing_;
  std::optional<InputClass> incidents_;
  std::optional<InputClass> facilities_;
  int name_field_;
  int rank_field_;
  std::vector<int> total_fields_;
  std::optional<EdgeRowShapes> edge_shapes_;
};

}  // namespace kovu::cf
