/*
 * Turns the pieces of the search's tree into linked junction, edge and turn rows. StartFacility
 * must come before the pieces of that facility, since it leaves the root branch that WritePiece
 * looks up by facility index. WriteReachedEdges follows each piece back to one already written, or
 * to the start of its tree, then writes forward, keeping the branch each piece ends on in the
 * element store for its successors. The member facility_oid_ is shared state: it is set before
 * rows are written, and WriteSourceFields copies it onto them.
 */
#include "travexor/solvers/service_area/classic/service_area_output.h"

#include <new>

#include "travexor/base/messages.h"
#include "travexor/locating/source_geometry.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/traversal_names.h"

namespace kovu::sa {

std::optional<int32_t> GetTraversalSourceID(RZTraversalResult& result, std::wstring_view network_source) {
  // The output names each source after the network's.
  const RZTraversalResultSource* found = result.FindSource(std::wstring(kNetworkSourcePrefix).append(network_source));
  if (!found) return std::nullopt;
  return found->Id();
}

std::optional<int32_t> ServiceAreaElementStore::Append(const TraversalBranch& end) {
  // Each record must own exactly `values_` totals, because Branch finds them by multiplication;
  // one of another length would shift all later ones.
  if (records_.size() >= max_records_ || end.totals.size() != values_) return std::nullopt;
  const size_t kept_totals = totals_.size();
  try {
    for (const double total : end.totals) totals_.push_back(total);
    // The record goes in after its totals, so when either push runs out of memory, trimming the
    // totals restores the store.
    records_.push_back({end.junction_row, end.edge_row, end.turn_start_row});
  } catch (const std::bad_alloc&) {
    while (totals_.size() > kept_totals) totals_.pop_back();
    return std::nullopt;
  }
  return static_cast<int32_t>(records_.size() - 1);
}

// The index must come from Append since the last Clear. With 3 values, record 2 reads totals 6, 7
// and 8.
TraversalBranch ServiceAreaElementStore::Branch(int32_t index) const {
  const ServiceAreaElementRecord& record = records_[static_cast<size_t>(index)];
  TraversalBranch branch{record.end_junction_row, record.last_edge_row, record.turn_start_row, {}};
  branch.totals.reserve(values_);
  for (size_t k = 0; k < values_; ++k) branch.totals.push_back(totals_[static_cast<size_t>(index) * values_ + k]);
  return branch;
}

void ServiceAreaElementStore::Clear() {
  records_.clear();
  totals_.clear();
}

// The store starts with zero values because the attributes are known only after PrepareOutput; the
// last line replaces it with one of the right width. ReadFacilityAttributeFields must precede
// AddTraversalResultSource, which takes the table it finds.
RZServiceAreaOutput::RZServiceAreaOutput(SolveSession& session, bool from_facility, size_t max_records)
    : from_facility_(from_facility), records_(0, max_records) {
  PrepareOutput(&session.context(), &session.forward_star(), {});
  ReadFacilityAttributeFields(session);
  OpenTraversalResult(false);
  facilities_source_ = AddTraversalResultSource(kFacilitiesClass, facilities_.get());
  AddTraversalAttributeFields(CreateFacilityFieldSet());
  for (const ElementType type : kElementTypes) {
    facility_fields_[static_cast<int>(type) - 1] = ElementClass(type)->FindField(L"FacilityID");
  }
  OpenTraversalInsertCursors();
  records_ = ServiceAreaElementStore(Attributes().size(), max_records);
}

std::vector<Field> RZServiceAreaOutput::CreateFacilityFieldSet() { return {Field{L"FacilityID", FieldType::kInteger}}; }

void RZServiceAreaOutput::ReadFacilityAttributeFields(SolveSession& session) {
  facilities_ = session.GetInputClass(kFacilitiesClass);
  facility_attr_fields_ = AttributeFieldIndexes(*facilities_, kAttrPrefix);
}

// Attribute 0 is the impedance, which the search totals anyway, so four attributes give three IDs.
std::vector<int32_t> RZServiceAreaOutput::AccumulatedIds() const {
  std::vector<int32_t> ids;
  for (size_t k = 1; k < Attributes().size(); ++k) ids.push_back(Attributes()[k].id);
  return ids;
}

void RZServiceAreaOutput::WriteSourceFields(ElementType type, memory::RowCells& row) const {
  if (const int field = facility_fields_[static_cast<int>(type) - 1]; field >= 0) row.Set(field, facility_oid_);
}

// Null when neither the network feature nor the facility's row has a shape to offer.
Ref<Geometry> RZServiceAreaOutput::FacilityPoint(const LocationRecord& facility, const Row* row) const {
  Ref<Geometry> point;
  const Ref<Table> source = facility.source_id >= 0 ? Network().SourceTable(facility.source_id) : nullptr;
  const Ref<Row> feature = source ? source->GetRow(facility.source_oid) : nullptr;
  if (feature && feature->Shape()) {
    point = PointOfLocation(
        Network(),
        {.source_id = facility.source_id, .source_oid = facility.source_oid, .position = facility.source_position});
  }
  if (!point && row) point = row->Shape();
  return point;
}

void RZServiceAreaOutput::StartFacility(const LocationRecord& facility, uint32_t index) {
  // Facilities may start in any order: index 4 first makes five slots, and 0 to 3 stay without a
  // root, which WritePiece refuses.
  if (roots_.size() <= index) {
    roots_.resize(index + 1);
    facility_oids_.resize(index + 1, -1);
  }
  const Ref<Row> row = facilities_->GetRow(facility.object_id);
  // A facility without a value of its own sets out at nothing.
  std::vector<double> values;
  for (const int field : facility_attr_fields_) values.push_back(field < 0 || !row ? 0 : row->Double(field));
  const Ref<Geometry> point = FacilityPoint(facility, row.get());
  // Set before the tree begins, so that the root's junction row already carries this facility's
  // ID.
  facility_oid_ = facility.object_id;
  facility_oids_[index] = facility.object_id;
  const LegEnd start{.junction = facility.IsOnEdge() ? Junction() : Network().JunctionById(facility.element_id),
                     .position = facility.position,
                     .values = values,
                     .source_id = facilities_source_,
                     .object_id = facility.object_id,
                     .point = point.get()};
  roots_[index] = BeginTraversalTree(facility.object_id, start, from_facility_);
}

void RZServiceAreaOutput::WriteReachedEdges(std::span<const ReachedPiece> pieces) {
  // Piece indexes mean something only within one call, so records and marks start afresh while the
  // roots stay.
  records_.Clear();
  record_of_piece_.assign(pieces.size(), -1);
  written_.assign(pieces.size(), false);
  continued_.assign(pieces.size(), false);
  // Marked for all pieces before any is written, because WritePartialEdge must know whether a
  // successor exists, wherever it stands in the span.
  for (const ReachedPiece& piece : pieces) {
    if (piece.predecessor >= 0) continued_[static_cast<size_t>(piece.predecessor)] = true;
  }
  for (size_t index = 0; index < pieces.size(); ++index) {
    if (!written_[index]) WriteLabelChain(pieces, index);
  }
}

// If piece 0 goes on from 2, and 2 from 1, which leaves the facility, the chain gathers 0, 2, 1
// and writes 1, 2, 0.
void RZServiceAreaOutput::WriteLabelChain(std::span<const ReachedPiece> pieces, size_t last) {
  chain_.clear();
  for (int64_t at = static_cast<int64_t>(last); at >= 0 && !written_[at]; at = pieces[at].predecessor) {
    chain_.push_back(static_cast<size_t>(at));
    if (chain_.size() > pieces.size()) throw HrException(E_UNEXPECTED);  // a cycle
  }
  for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) WritePiece(pieces[*it], *it);
}

TraversalBranch RZServiceAreaOutput::StartOf(const ReachedPiece& piece) const {
  if (piece.predecessor >= 0) {
    const int32_t record = record_of_piece_[static_cast<size_t>(piece.predecessor)];
    // Chain order ensures that the predecessor is written, and its `continued_` mark that its
    // record was kept.
    if (record < 0) throw HrException(E_UNEXPECTED);
    return records_.Branch(record);
  }
  if (piece.predecessor == ReachedPiece::kFromJunction) return {};
  // From the facility's place: on its edge the step starts there, at a junction it leaves the junction.
  return *roots_[piece.facility];
}

void RZServiceAreaOutput::WritePiece(const ReachedPiece& piece, size_t index) {
  if (piece.facility >= roots_.size() || !roots_[piece.facility]) throw HrException(E_UNEXPECTED);
  facility_oid_ = facility_oids_[piece.facility];
  // A piece without a written predecessor opens a tree of its own at its junction, with the
  // search's totals there, so its costs don't restart from the facility's.
  const TraversalBranch from =
      piece.predecessor == ReachedPiece::kFromJunction
          ? BeginTraversalTreeAt(facility_oid_, piece.start_junction, piece.start_totals, from_facility_)
          : StartOf(piece);
  if (piece.reaches_end) {
    WriteTraversedEdge(from, piece, index);
  } else {
    WritePartialEdge(from, piece, index);
  }
  written_[index] = true;
}

void RZServiceAreaOutput::WriteTraversedEdge(const TraversalBranch& from, const ReachedPiece& piece, size_t index) {
  KeepRecord(WriteTraversalStep(from, piece.step, true), index);
}

void RZServiceAreaOutput::WritePartialEdge(const TraversalBranch& from, const ReachedPiece& piece, size_t index) {
  const TraversalBranch end = WriteTraversalStep(from, piece.step, false);
  // Without a successor nothing would read the record, so the store is spared it.
  if (continued_[index]) KeepRecord(end, index);
}

void RZServiceAreaOutput::KeepRecord(const TraversalBranch& end, size_t index) {
  const std::optional<int32_t> record = records_.Append(end);
  // No piece may go on from a record that was not kept.
  if (!record) throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
  record_of_piece_[index] = *record;
}

void RZServiceAreaOutput::Finish() {
  // Closing comes first, so an exception from it leaves the result unmarked.
  CloseTraversalInsertCursors();
  MarkTraversalResultSolved();
}

}  // namespace kovu::sa
