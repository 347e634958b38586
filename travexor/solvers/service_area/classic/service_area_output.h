#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/store/memory/packed_row.h"
#include "platform/store/table.h"
#include "travexor/base/pages.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/search/location_record.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/framework/solver_output.h"
#include "travexor/solvers/service_area/classic/service_area_network_search.h"

namespace kovu::sa {

/// The ID under which the traversal result records the network source of that name; none when it does not.
std::optional<int32_t> GetTraversalSourceID(RZTraversalResult& result, std::wstring_view network_source);

/// The rows on which a written piece ends, which the pieces that go on from it start from.
struct ServiceAreaElementRecord {
  int32_t end_junction_row = -1;
  int32_t last_edge_row = -1;
  /// The last edge row on which a turn feature could have begun.
  int32_t turn_start_row = -1;
};

/// The records of the pieces written for one facility, with the totals at each one's end, in pages of 1024, so that
/// a piece that goes on from another takes its rows and totals in constant time.
class ServiceAreaElementStore {
 public:
  static constexpr size_t kMaxRecords = 0x7FFFFFFF;

  /// `values` for each record: one total for each attribute.
  explicit ServiceAreaElementStore(size_t values, size_t max_records = kMaxRecords)
      : values_(values), max_records_(max_records) {}

  /// The index of the record kept for `end`; none, and nothing kept, when the store cannot grow.
  std::optional<int32_t> Append(const TraversalBranch& end);
  /// The branch that the record at `index` ends on.
  TraversalBranch Branch(int32_t index) const;
  size_t size() const { return records_.size(); }
  void Clear();

 private:
  size_t values_;
  size_t max_records_;
  Pages<ServiceAreaElementRecord, 1024> records_;
  /// Record i owns the totals i * values_ to i * values_ + values_ - 1.
  Pages<double, 1024> totals_;
};

/// What the classic search reaches, as the context's traversal result: for each facility the junction row of its own
/// place (its "Attr_" values start the totals), and for each piece of its search tree the turn taken onto the edge,
/// the edge rows in the direction of travel and the junction row where the piece ends, each with "FacilityID" (the
/// facility's object ID). A piece goes on from the rows of the piece that reached its junction. The service-area
/// lines are read from the Edges rows.
class RZServiceAreaOutput : public RZSolverOutput {
 public:
  RZServiceAreaOutput(SolveSession& session, bool from_facility,
                      size_t max_records = ServiceAreaElementStore::kMaxRecords);

  /// The key field of the service area's traversal rows: "FacilityID".
  static std::vector<Field> CreateFacilityFieldSet();

  /// The attributes that the search must add up beside the impedance, in the order that it gives their totals.
  std::vector<int32_t> AccumulatedIds() const;
  /// Writes the junction row of the facility's place; `index` is the one by which the pieces name it.
  void StartFacility(const LocationRecord& facility, uint32_t index);
  /// Writes the pieces of facilities that have been started, each after the piece it goes on from. Pieces of the
  /// same facility keep the rows of earlier calls, until the facility is started again. Throws E_OUTOFMEMORY when
  /// the record of a written piece cannot be kept.
  void WriteReachedEdges(std::span<const ReachedPiece> pieces);
  /// Flushes the rows, so that a failed write is seen, and marks the result solved.
  void Finish();

 protected:
  void SetRouteIDOnTraversalRow(ElementType type, memory::RowCells& row) override { WriteSourceFields(type, row); }

 private:
  /// Finds "Facilities" and, in it, the "Attr_" field of each attribute, which starts its totals.
  void ReadFacilityAttributeFields(SolveSession& session);
  /// Sets "FacilityID" on every junction, edge and turn row.
  void WriteSourceFields(ElementType type, memory::RowCells& row) const;
  /// Where the facility stands on the network; its own shape where the network gives none.
  Ref<Geometry> FacilityPoint(const LocationRecord& facility, const Row* row) const;
  /// The piece and the pieces before it that are not yet written, oldest first.
  void WriteLabelChain(std::span<const ReachedPiece> pieces, size_t last);
  void WritePiece(const ReachedPiece& piece, size_t index);
  /// A piece that runs to the junction at its far end; its record is kept for the pieces that go on from it.
  void WriteTraversedEdge(const TraversalBranch& from, const ReachedPiece& piece, size_t index);
  /// A piece that stops inside its edge. Only a piece carried on along the same edge goes on from it, and only then
  /// is its record kept.
  void WritePartialEdge(const TraversalBranch& from, const ReachedPiece& piece, size_t index);
  void KeepRecord(const TraversalBranch& end, size_t index);
  /// The branch that a piece starts from.
  TraversalBranch StartOf(const ReachedPiece& piece) const;

  bool from_facility_;
  Ref<Table> facilities_;
  int32_t facilities_source_ = -1;
  std::vector<int> facility_attr_fields_;
  /// In the junction, edge and turn classes.
  int facility_fields_[3] = {-1, -1, -1};
  int32_t facility_oid_ = -1;
  /// By facility index: its object ID and the root of its tree, once started.
  std::vector<int32_t> facility_oids_;
  std::vector<std::optional<TraversalBranch>> roots_;
  ServiceAreaElementStore records_;
  /// By piece of the current call: the index of its record, -1 while it has none.
  std::vector<int32_t> record_of_piece_;
  std::vector<bool> written_;
  /// By piece of the current call: whether another piece goes on from it.
  std::vector<bool> continued_;
  std::vector<size_t> chain_;
};

}  // namespace kovu::sa
