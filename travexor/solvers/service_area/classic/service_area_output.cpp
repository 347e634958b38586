#include "travexor/solvers/service_area/classic/service_area_output.h"

#include "travexor/schema/traversal_names.h"
#include "travexor/solvers/service_area/classic/classic_lines.h"

namespace kovu::sa {

std::optional<int32_t> GetTraversalSourceID(RZTraversalResult& result, std::wstring_view network_source) {
  // The output names each source after the network's.
  const RZTraversalResultSource* found = result.FindSource(std::wstring(kNetworkSourcePrefix).append(network_source));
  if (!found) return std::nullopt;
  return found->Id();
}

RZServiceAreaOutput::RZServiceAreaOutput(SolveSession& session, bool from_facility) : from_facility_(from_facility) {
  PrepareOutput(&session.context(), &session.forward_star(), {});
  OpenTraversalResult(false);
  AddTraversalAttributeFields({Field{L"FacilityID", FieldType::kInteger}});
  traversal_ = As<RZTraversalResult>(Get(&session.context(), &IRZContext::get_Result));
  for (const NetworkSource& source : Network().schema().sources) {
    if (sources_.size() <= static_cast<size_t>(source.id)) sources_.resize(source.id + 1, -1);
    sources_[source.id] = GetTraversalSourceID(*traversal_, source.name).value_or(-1);
  }
  Table& edges = *ElementClass(ElementType::kEdge);
  facility_field_ = edges.FindField(L"FacilityID");
  attr_fields_ = AttributeFieldIndexes(edges, kAttrPrefix);
  cumul_fields_ = AttributeFieldIndexes(edges, kCumulPrefix);
  cursor_.emplace(edges);
  Check(traversal_->StartEditing());
}

std::vector<int32_t> RZServiceAreaOutput::AccumulatedIds() const {
  std::vector<int32_t> ids;
  for (size_t k = 1; k < Attributes().size(); ++k) ids.push_back(Attributes()[k].id);
  return ids;
}

void RZServiceAreaOutput::Write(const ServiceAreaLineRecord& record, std::span<const double> totals,
                                int32_t facility_oid, double cutoff) {
  const std::optional<TraversedRange> range = RangeUpToCutoff(record, cutoff, from_facility_);
  if (!range) return;
  const size_t accumulated = Attributes().size() - 1;

  Row& row = cursor_->buffer();
  const int32_t source = record.source_id < sources_.size() ? sources_[record.source_id] : -1;
  const TraversedEdge edge{.source_id = source,
                           .source_oid = static_cast<int32_t>(record.source_oid),
                           .from_position = range->from_position,
                           .to_position = range->to_position};
  Check(traversal_->SetEdgeValues(&row, edge));
  row.Set(facility_field_, facility_oid);
  const auto set = [&](size_t k, double from, double to) {
    if (attr_fields_[k] >= 0) row.Set(attr_fields_[k], to - from);
    if (cumul_fields_[k] >= 0) row.Set(cumul_fields_[k], to);
  };
  set(0, range->low, range->high);
  for (size_t k = 0; k < accumulated; ++k) {
    const double from = totals[k], to = totals[accumulated + k];
    set(k + 1, from, from + (to - from) * range->kept);
  }
  cursor_->Insert();
}

void RZServiceAreaOutput::Finish() {
  cursor_->Flush();
  Check(traversal_->StopEditing());
  WriteTraversalResultProperties();
  MarkTraversalResultSolved();
}

}  // namespace kovu::sa
