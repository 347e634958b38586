#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/store/table.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/search/location_record.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/framework/solver_output.h"
#include "travexor/solvers/service_area/classic/service_area_network_search.h"

namespace kovu::sa {

/// The ID under which the traversal result records the network source of that name; none when it does not.
std::optional<int32_t> GetTraversalSourceID(RZTraversalResult& result, std::wstring_view network_source);

/// What the classic search reaches, as the context's traversal result: for each facility the junction row of its own
/// place (its "Attr_" values start the totals), and for each piece of its search tree the turn taken onto the edge,
/// the edge rows in the direction of travel and the junction row where the piece ends, each with "FacilityID" (the
/// facility's object ID). A piece goes on from the rows of the piece that reached its junction. The service-area
/// lines are read from the Edges rows.
class RZServiceAreaOutput : public RZSolverOutput {
 public:
  RZServiceAreaOutput(SolveSession& session, bool from_facility);

  /// The attributes that the search must add up beside the impedance, in the order that it gives their totals.
  std::vector<int32_t> AccumulatedIds() const;
  /// Writes the junction row of the facility's place; `index` is the one by which the pieces name it.
  void StartFacility(const LocationRecord& facility, uint32_t index);
  /// Writes the pieces of facilities that have been started, each after the piece it goes on from. Pieces of the
  /// same facility keep the rows of earlier calls, until the facility is started again.
  void WriteReachedEdges(std::span<const ReachedPiece> pieces);
  /// Flushes the rows, so that a failed write is seen, and marks the result solved.
  void Finish();

 protected:
  /// Sets "FacilityID" on every junction, edge and turn row.
  void SetRouteIDOnTraversalRow(ElementType type, Row& row) override;

 private:
  /// The piece and the pieces before it that are not yet written, oldest first.
  void WriteLabelChain(std::span<const ReachedPiece> pieces, size_t last);
  void WriteTraversedEdge(const ReachedPiece& piece, size_t index);

  bool from_facility_;
  ForwardStar& star_;
  Ref<Table> facilities_;
  int32_t facilities_source_ = -1;
  std::vector<int> facility_attr_fields_;
  /// In the junction, edge and turn classes.
  int facility_fields_[3] = {-1, -1, -1};
  int32_t facility_oid_ = -1;
  /// By facility index: its object ID and the root of its tree, once started.
  std::vector<int32_t> facility_oids_;
  std::vector<std::optional<TraversalBranch>> roots_;
  /// By piece of the current call: where it ends, once written.
  std::vector<std::optional<TraversalBranch>> ends_;
  std::vector<size_t> chain_;
};

}  // namespace kovu::sa
