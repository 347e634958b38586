#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/network/network_dataset.h"
#include "platform/store/table.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/result.h"
#include "travexor/solvers/framework/output_attributes.h"

namespace kovu {
namespace memory {
class RowCells;
}

class RZTraversalResult;
class TraversalRows;

/// The part of one edge that a path travels.
struct PathStep {
  /// The turn feature or implicit turn that the step onto this edge completes, if any.
  Turn turn;
  /// In the direction of travel.
  Edge edge;
  /// Fractions in that direction, `from` <= `to`.
  double from = 0;
  double to = 1;
};

/// From the elements of a search's path, which have the members of a step. One without an edge is no step.
template <class Elements>
std::vector<PathStep> ToPathSteps(const Elements& elements) {
  std::vector<PathStep> steps;
  for (const auto& element : elements) {
    if (element.edge) steps.push_back({element.turn, element.edge, element.from, element.to});
  }
  return steps;
}

/// A stop, an incident or a facility at which a leg begins or ends.
struct LegEnd {
  /// The junction that it lies on; none when it lies on the leg's first or last edge.
  Junction junction;
  /// On an edge: its fraction of that edge in the digitized direction.
  double position = 0;
  /// What is spent there, one value for each attribute; empty for nothing.
  std::span<const double> values;

  // For its row in the traversal result.
  int32_t source_id = -1;  ///< From AddTraversalResultSource.
  int32_t object_id = -1;
  Geometry* point = nullptr;
};

/// Where a branch of a tree of traversed elements stands after a step: the rows that a step going on from it links
/// to, and the running totals there, one for each attribute.
struct TraversalBranch {
  int32_t junction_row = -1;
  int32_t edge_row = -1;
  /// The last edge row on which a turn feature could have begun.
  int32_t turn_start_row = -1;
  std::vector<double> totals;
};

/// The base of the solvers' output writers. It adds up the attributes along routes and, if a traversal result is open,
/// records every junction, edge and turn in it. It serves one solve, and reports failures by throwing.
///
///     PrepareOutput(context, star, {});
///     OpenTraversalResult(false);                   // or ClearContextResult(), and none of the next three
///     stops = AddTraversalResultSource(L"Stops", table);
///     AddTraversalAttributeFields(CreateRouteIDFieldSet());
///     OpenTraversalInsertCursors();
///     BeginRoute(route_id, first_stop);
///     WriteLeg(first_stop, second_stop, steps);     // Totals() now holds the running totals at the second stop
///     CloseTraversalInsertCursors();
///     MarkTraversalResultSolved();
class RZSolverOutput {
 public:
  struct Options {
    /// Whether an edge is cut into several rows where a barrier changes its impedance. Totals are the same either way.
    bool honour_partial_edge_costs = true;
    bool use_soft_restrictions = true;
  };

  RZSolverOutput();
  RZSolverOutput(const RZSolverOutput&) = delete;
  virtual ~RZSolverOutput();

  /// `star` gives the elements' values with the barriers of the solve; it may be null for a writer that writes no legs.
  void PrepareOutput(IRZContext* context, ForwardStar* star, Options options);

  IRZContext& Context() const { return *context_; }
  NetworkDataset& Network() const { return *network_; }
  /// The impedance comes first.
  const std::vector<AccumulatedAttribute>& Attributes() const { return attributes_.costs; }
  /// For each attribute, the index of the table's field that is named `prefix` and the attribute, or -1.
  std::vector<int> AttributeFieldIndexes(const Table& table, std::wstring_view prefix) const;

  /// The ID for AttributeValues::UtcToLocal; -1 when the network has no time zones.
  int32_t GetLocationTimeZone(Junction junction) const;
  int32_t GetLocationTimeZone(Edge edge) const;

  /// Empties the context's traversal result, or gives it one.
  void OpenTraversalResult(bool request_disk);
  /// Leaves the context without a result.
  void ClearContextResult();
  bool HasTraversalResult() const { return result_.get() != nullptr; }
  /// The ID of the junction source of that name, which is added if it is new. `table` may be null.
  int32_t AddTraversalResultSource(std::wstring_view name, Table* table);
  /// Lays out the element classes: the writer's own key fields, then those of the attributes.
  void AddTraversalAttributeFields(std::vector<Field> key_fields);
  /// The fields that this would give the classes.
  TraversalFields BuildTraversalResultSchema(std::vector<Field> key_fields) const;
  /// The one key field of writers of routes.
  static std::vector<Field> CreateRouteIDFieldSet();
  Ref<Table> ElementClass(ElementType type) const;

  /// Rows are written between these two, for one route or for many. Closing also writes the result's properties.
  void OpenTraversalInsertCursors();
  void CloseTraversalInsertCursors();
  void WriteTraversalResultProperties();
  void MarkTraversalResultSolved();

  /// Starts the totals with the values of the location, and gives it its junction row. A route that is not `forward` is
  /// written from its last location to its first, and StartTime is then the time of arrival.
  void BeginRoute(int32_t route_id, const LegEnd& first, bool forward = true);
  /// Goes on from `from`, where the route stands, to `to`. The steps are in the order of travel whichever way the route
  /// is written, and the places of the two ends replace their outermost fractions. No steps: both lie on one junction.
  void WriteLeg(const LegEnd& from, const LegEnd& to, std::span<const PathStep> steps);
  /// Writes a route of one leg that arrives at StartTime as a search from its end meets it: each piece of an edge has
  /// the values that a walk back from the end gives it, at the time at which the trip leaves it. The rows are still
  /// in the order of travel, and their running totals grow from the start.
  void WriteRouteArrivingBy(int32_t route_id, const LegEnd& from, const LegEnd& to, std::span<const PathStep> steps);
  /// The same for the elements of a search's path, which have the members of a step.
  template <class Elements>
  void WriteFoundLeg(const LegEnd& from, const LegEnd& to, const Elements& elements) {
    WriteLeg(from, to, ToPathSteps(elements));
  }
  /// Starts a tree of paths that all set out from `first` (a search's tree, written edge by edge rather than leg by
  /// leg), and gives its root. At a junction, leaving it costs the junction's values.
  TraversalBranch BeginTraversalTree(int32_t route_id, const LegEnd& first, bool forward = true);
  /// Starts a tree at a junction that no written branch reaches, with the totals that the search had there.
  TraversalBranch BeginTraversalTreeAt(int32_t route_id, Junction junction, std::span<const double> totals,
                                       bool forward = true);
  /// Writes one step of a tree from the branch it goes on from: the step's turn, if it has one, its edge and the
  /// junction where it ends; a step that stops inside its edge ends at a midspan junction. Gives the new branch.
  TraversalBranch WriteTraversalStep(const TraversalBranch& from, const PathStep& step, bool reaches_end);
  /// What the traversal result stood at before a route that may be taken back.
  struct RouteMark {
    bool has_gaps = false;
    std::vector<uint8_t> restriction_traversed;
    int32_t edge_row_count = 0;
  };
  RouteMark MarkRoute();
  /// Deletes the traversal rows written since the mark, gives their IDs again, and leaves the result's properties as
  /// they were then.
  void TakeBackRoute(const RouteMark& mark);
  /// One for each attribute.
  const std::vector<double>& Totals() const { return totals_; }
  int32_t EdgeRowCount() const { return edge_row_count_; }

  /// The time of the route that is written next, as a date in UTC; 0 or less when it has none.
  double StartTime = 0;

 protected:
  /// Sets the writer's key fields on a row that is about to be inserted: by default "RouteID", where there is one.
  virtual void SetRouteIDOnTraversalRow(ElementType type, memory::RowCells& row);
  /// The shape that an edge row is written with. By default none, and PopulateElementShapes gives it one later.
  virtual Ref<Geometry> ShapeOfEdgeRow(const TraversedEdge& /*edge*/) { return nullptr; }
  RZTraversalResult* TraversalResult() const { return result_.get(); }
  /// The ID of the result's source that an edge's rows name.
  int32_t ResultSourceOf(Edge edge) const { return source_ids_[edge.SourceId()]; }

 private:
  class LegWriter;

  std::vector<Field> WithAttributeFields(std::vector<Field> fields) const;
  void FindNetworkSources();
  std::wstring BuildTraversedSoftRestrictionList() const;
  void AddToTotals(const ElementValues& values);
  /// Adds the values to the totals. While rows are written, gives the next row's cells with both and the keys; else
  /// null.
  memory::RowCells* Account(ElementType type, const ElementValues& values);
  void InsertJunctionRow(const TraversedJunction& junction, const ElementValues& values);

  Ref<IRZContext> context_;
  Ref<NetworkDataset> network_;
  Ref<ForwardStar> star_;
  Options options_;
  OutputAttributes attributes_;

  Ref<RZTraversalResult> result_;
  /// The result's source for each source ID of the network.
  std::vector<int32_t> source_ids_;
  int32_t implicit_turns_source_ = -1;
  int32_t midspan_source_ = -1;
  std::unique_ptr<TraversalRows> rows_;
  std::vector<uint8_t> restriction_traversed_;
  bool has_gaps_ = false;
  int32_t edge_row_count_ = 0;

  int32_t route_id_ = -1;
  bool forward_ = true;
  std::vector<double> totals_;
  /// Where WriteRouteArrivingBy stands, and the values of the pieces of the route's edges that its walk back has
  /// given and its walk in the order of travel has not taken yet: the first in the order of travel last.
  enum class WalkBack { kNone, kValuing, kReplaying };
  WalkBack walk_back_ = WalkBack::kNone;
  std::vector<ElementValues> walked_back_;
  int32_t last_junction_row_ = -1;
};

}  // namespace kovu
