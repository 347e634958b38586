#include "travexor/solvers/service_area/classic/service_area_output.h"

#include "travexor/schema/class_names.h"
#include "travexor/schema/traversal_names.h"

namespace kovu::sa {

std::optional<int32_t> GetTraversalSourceID(RZTraversalResult& result, std::wstring_view network_source) {
  // The output names each source after the network's.
  const RZTraversalResultSource* found = result.FindSource(std::wstring(kNetworkSourcePrefix).append(network_source));
  if (!found) return std::nullopt;
  return found->Id();
}

RZServiceAreaOutput::RZServiceAreaOutput(SolveSession& session, bool from_facility)
    : from_facility_(from_facility), star_(session.forward_star()) {
  PrepareOutput(&session.context(), &session.forward_star(), {});
  facilities_ = session.GetInputClass(kFacilitiesClass);
  OpenTraversalResult(false);
  facilities_source_ = AddTraversalResultSource(kFacilitiesClass, facilities_.get());
  AddTraversalAttributeFields({Field{L"FacilityID", FieldType::kInteger}});
  for (const ElementType type : kElementTypes) {
    facility_fields_[static_cast<int>(type) - 1] = ElementClass(type)->FindField(L"FacilityID");
  }
  facility_attr_fields_ = AttributeFieldIndexes(*facilities_, kAttrPrefix);
  OpenTraversalInsertCursors();
}

std::vector<int32_t> RZServiceAreaOutput::AccumulatedIds() const {
  std::vector<int32_t> ids;
  for (size_t k = 1; k < Attributes().size(); ++k) ids.push_back(Attributes()[k].id);
  return ids;
}

void RZServiceAreaOutput::SetRouteIDOnTraversalRow(ElementType type, Row& row) {
  if (const int field = facility_fields_[static_cast<int>(type) - 1]; field >= 0) row.Set(field, facility_oid_);
}

void RZServiceAreaOutput::StartFacility(const LocationRecord& facility, uint32_t index) {
  if (roots_.size() <= index) {
    roots_.resize(index + 1);
    facility_oids_.resize(index + 1, -1);
  }
  const Ref<Row> row = facilities_->GetRow(facility.object_id);
  std::vector<double> values;
  for (const int field : facility_attr_fields_) values.push_back(field < 0 || !row ? 0 : row->Double(field));
  const Ref<Geometry> point = row ? row->Shape() : nullptr;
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
  ends_.assign(pieces.size(), std::nullopt);
  for (size_t index = 0; index < pieces.size(); ++index) {
    if (!ends_[index]) WriteLabelChain(pieces, index);
  }
}

void RZServiceAreaOutput::WriteLabelChain(std::span<const ReachedPiece> pieces, size_t last) {
  chain_.clear();
  for (int64_t at = static_cast<int64_t>(last); at >= 0 && !ends_[at]; at = pieces[at].predecessor) {
    chain_.push_back(static_cast<size_t>(at));
    if (chain_.size() > pieces.size()) throw HrException(E_UNEXPECTED);  // a cycle
  }
  for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) WriteTraversedEdge(pieces[*it], *it);
}

void RZServiceAreaOutput::WriteTraversedEdge(const ReachedPiece& piece, size_t index) {
  if (piece.facility >= roots_.size() || !roots_[piece.facility]) throw HrException(E_UNEXPECTED);
  facility_oid_ = facility_oids_[piece.facility];
  if (piece.predecessor >= 0) {
    ends_[index] = WriteTraversalStep(*ends_[piece.predecessor], piece.step, piece.reaches_end);
  } else if (piece.predecessor == ReachedPiece::kFromJunction) {
    const TraversalBranch start =
        BeginTraversalTreeAt(facility_oid_, piece.start_junction, piece.start_totals, from_facility_);
    ends_[index] = WriteTraversalStep(start, piece.step, piece.reaches_end);
  } else {
    // From the facility's place: on its edge the step starts there, at a junction it leaves the junction.
    ends_[index] = WriteTraversalStep(*roots_[piece.facility], piece.step, piece.reaches_end);
  }
}

void RZServiceAreaOutput::Finish() {
  CloseTraversalInsertCursors();
  MarkTraversalResultSolved();
}

}  // namespace kovu::sa
