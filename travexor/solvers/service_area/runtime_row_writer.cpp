/*
 * Turns the polygons and lines of a service-area solve into rows of the solve's output classes.
 * The constructor opens just the outputs that the settings ask for and looks up their fields, so a
 * write method may be called only for an output that was asked for. Polygons become records, are
 * sorted by break and go through one cursor's row buffer. Lines go to a row loader as lists of
 * values whose order was fixed when the loader was made. Flushing comes after the last write.
 */
#include "travexor/solvers/service_area/runtime_row_writer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "platform/framework/number_text.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/messages.h"

namespace kovu::sa {
namespace {

// Fields are looked up once, when the writer is made, so a table that lacks one fails before a row
// is written.
int RequireField(const Table& table, std::wstring_view name) {
  const int field = table.FindField(name);
  if (field < 0) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  return field;
}

/// SourceOID is a 32-bit field: a feature whose ID it cannot hold fails the row rather than take another's ID.
int64_t SourceOidValue(int64_t oid) {
  if (oid >= std::numeric_limits<int32_t>::max()) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  return oid;
}

/// The polygons of one generation, a range of breaks each. A polygon ends at the break it was built to, which is the
/// largest cost reached where the network ends before the break asked for.
std::vector<ServiceAreaPolygonRecord> PolygonRecordsOf(const rz::Sa_facility_info& info, bool rings) {
  // The breaks built to are used only if there is one for each polygon; otherwise the breaks asked
  // for stand in, matched by position.
  const bool built = info.polygon_breaks.size() == info.polygons.size();
  const std::vector<double>& breaks = built ? info.polygon_breaks : info.breaks;
  std::vector<ServiceAreaPolygonRecord> records;
  for (size_t k = 0; k < info.polygons.size() && k < breaks.size(); ++k) {
    records.push_back({.polygon = info.polygons[k],
                       .to_break = breaks[k],
                       .from_break = rings && k > 0 ? breaks[k - 1] : 0,
                       .facility = info.facility});
  }
  return records;
}

}  // namespace

LineFieldIndexes LineFieldIndexes::Find(SolveSession& session, const Table& table) {
  const std::wstring impedance(session.impedance().name);
  LineFieldIndexes fields{.facility = RequireField(table, L"FacilityID"),
                          .source_id = RequireField(table, kSourceIDField),
                          .source_oid = RequireField(table, kSourceOIDField),
                          .from_position = RequireField(table, L"FromPosition"),
                          .to_position = RequireField(table, L"ToPosition"),
                          .from_cost = RequireField(table, L"FromCumul_" + impedance),
                          .to_cost = RequireField(table, L"ToCumul_" + impedance)};
  // Each accumulated attribute adds a from and to pair, in the order the session gives the
  // attributes. The totals of a line have to come in that same order, since they are matched by
  // position alone.
  for (const NetworkAttribute* attribute : ReadAccumulateAttributes(session)) {
    fields.totals.push_back(
        {RequireField(table, L"FromCumul_" + attribute->name), RequireField(table, L"ToCumul_" + attribute->name)});
  }
  return fields;
}

PolygonFieldIndexes PolygonFieldIndexes::Find(const Table& table) {
  return {.facility = RequireField(table, L"FacilityID"),
          .name = RequireField(table, kNameField),
          .from_break = RequireField(table, L"FromBreak"),
          .to_break = RequireField(table, L"ToBreak")};
}

RuntimeServiceAreaRowWriter::PolygonRows::PolygonRows(Table& table)
    : table(table), fields(PolygonFieldIndexes::Find(table)), cursor(table) {}

namespace {

// This order is a contract with `LineValues` and `WriteUnreachableLines`, which give values
// without field names: facility, the two costs, the pairs of totals, then the source fields if
// wanted. A change to one has to be made in all three, or values land in the wrong columns.
std::vector<int> PlainFields(const LineFieldIndexes& fields, bool include_source_information) {
  std::vector<int> plain = {fields.facility, fields.from_cost, fields.to_cost};
  for (const auto& [from, to] : fields.totals) plain.insert(plain.end(), {from, to});
  if (include_source_information) {
    plain.insert(plain.end(), {fields.source_id, fields.source_oid, fields.from_position, fields.to_position});
  }
  return plain;
}

}  // namespace

RuntimeServiceAreaRowWriter::LineRows::LineRows(SolveSession& session, const ServiceAreaSettings& settings,
                                                Table& table)
    : fields(LineFieldIndexes::Find(session, table)),
      rows(table, PlainFields(fields, settings.include_source_information)),
      reference(table.GetSpatialReference()),
      stores_measures(table.GetGeometryDef() && table.GetGeometryDef()->has_m) {}

RuntimeServiceAreaRowWriter::RuntimeServiceAreaRowWriter(SolveSession& session, const ServiceAreaSettings& settings,
                                                         const std::vector<ServiceAreaFacility>& facilities)
    : settings_(settings), facilities_(facilities) {
  if (settings.WantsPolygons()) polygons_.emplace(*session.GetInputClass(kSAPolygonsClass));
  if (!settings.WantsLines()) return;
  lines_.emplace(session, settings, *session.GetInputClass(kSALinesClass));
  if (lines_->rows.EncodesShapes()) {
    // The callback holds `this` and the loader's address is stored beside it, so the writer must
    // stay where it is in memory for as long as `ahead` is in use.
    lines_->ahead =
        LineRowsAhead{.loader = &lines_->rows,
                      .values_of = [this](const CutLines::Line& line, std::span<const double> totals,
                                          std::vector<PlainValue>& values) { LineValues(line, totals, values); }};
  }
}

void RuntimeServiceAreaRowWriter::WriteFacilityPolygons(const rz::Sa_facility_info& info) {
  WritePolygons(PolygonRecordsOf(info, settings_.split_polygons_at_breaks));
}

void RuntimeServiceAreaRowWriter::WriteJobPolygons(const FacilityPolygonResults& infos) {
  // The facilities share no area, so each one's polygons from its largest break down draw alike whatever comes between.
  for (const auto& [facility, info] : infos) WriteFacilityPolygons(info);
}

void RuntimeServiceAreaRowWriter::WriteMergedPolygons(const FacilityPolygonResults& infos) {
  // The key -1 holds the result that belongs to no single facility. Without such an entry nothing
  // is written.
  if (const auto merged = infos.find(-1); merged != infos.end()) WriteFacilityPolygons(merged->second);
}

void RuntimeServiceAreaRowWriter::WritePolygons(std::vector<ServiceAreaPolygonRecord> records) {
  // The largest first, so that a map draws the smaller ones over them; equal breaks keep the facilities' order.
  std::ranges::stable_sort(records, std::ranges::greater{}, &ServiceAreaPolygonRecord::to_break);
  for (const ServiceAreaPolygonRecord& record : records) WritePolygon(record);
}

void RuntimeServiceAreaRowWriter::WritePolygon(const ServiceAreaPolygonRecord& record) {
  // A break without an area gives no row at all, rather than a row with an empty shape.
  if (!record.polygon || record.polygon->IsEmpty()) return;
  const PolygonFieldIndexes& fields = polygons_->fields;
  Row& row = polygons_->cursor.buffer();
  const std::wstring range =
      FormatDoubleForDisplay(record.from_break) + L" - " + FormatDoubleForDisplay(record.to_break);
  // A negative facility marks a merged polygon, which has no entry in `facilities_` to read. Its
  // name is the range alone, where a facility called North would give "North : 5 - 10".
  if (record.facility >= 0) {
    const ServiceAreaFacility& facility = facilities_[record.facility];
    row.Set(fields.facility, facility.object_id);
    row.Set(fields.name, facility.name.empty() ? range : facility.name + L" : " + range);
  } else {
    // The row is the cursor's own buffer, used for one polygon after another, so the field is set
    // to null explicitly; otherwise an ID from an earlier row could remain.
    row.Set(fields.facility, Variant::Null());
    row.Set(fields.name, range);
  }
  row.Set(fields.from_break, record.from_break);
  row.Set(fields.to_break, record.to_break);
  // This acts on the polygon object that the result also refers to, not on a copy.
  record.polygon->SetSpatialReference(polygons_->table.GetSpatialReference());
  row.SetShape(record.polygon);
  polygons_->cursor.Insert();
}

// Fills the caller's vector instead of `lines_->values`, so the callback made in the constructor
// can work with a buffer of its own.
void RuntimeServiceAreaRowWriter::LineValues(const CutLines::Line& line, std::span<const double> totals,
                                             std::vector<PlainValue>& values) const {
  values.clear();
  values.insert(values.end(), {int64_t{facilities_[line.facility].object_id}, line.from_cost, line.to_cost});
  // A total that is not a number is passed on as an empty value, which keeps its place in the list
  // so that the later columns do not shift.
  for (const double total : totals) values.push_back(std::isnan(total) ? PlainValue() : PlainValue(total));
  if (settings_.include_source_information) {
    values.insert(values.end(), {int64_t{line.source}, SourceOidValue(line.oid), line.from_position, line.to_position});
  }
}

void RuntimeServiceAreaRowWriter::WriteServiceAreaLines(CutLines& cut) {
  // Rows prepared ahead go in first. The exchange empties `cut.rows`, so they cannot be inserted
  // again from the same object.
  if (cut.rows) lines_->rows.Insert(*std::exchange(cut.rows, std::nullopt));
  // The totals of all lines lie in one flat array. With two accumulated attributes a line has 4
  // values, and the line at index 3 reads 12 to 15.
  const size_t per_line = 2 * lines_->fields.totals.size();
  for (size_t k = 0; k < cut.lines.size(); ++k) {
    CutLines::Line& line = cut.lines[k];
    LineValues(line, std::span(cut.totals).subspan(k * per_line, per_line), lines_->values);
    // The shape is moved out, so `cut` no longer holds its shapes after this call.
    lines_->rows.Insert(lines_->values, std::move(line.shape));
  }
}

// Writes one row per street feature, however many parts or edges of it the lists hold. The parts
// are first reduced to pairs of source and edge, then to one edge per feature, whose whole street
// becomes the shape.
void RuntimeServiceAreaRowWriter::WriteUnreachableLines(std::span<const std::vector<rz::ServiceAreaEdge>* const> edges,
                                                        const Graph& graph, const LineCutter& cutter) {
  std::vector<std::pair<int32_t, EdgeIndex>> features;
  for (const std::vector<rz::ServiceAreaEdge>* list : edges) {
    for (const rz::ServiceAreaEdge& part : *list) {
      const EdgeIndex edge = graph.EdgeOf(part.arc);
      features.emplace_back(static_cast<int32_t>(graph.edge_source[edge]), edge);
    }
  }
  // Edges are sorted by source and object ID, and one feature's lie side by side.
  std::ranges::sort(features);
  const auto same_feature = [&](const auto& a, const auto& b) {
    return a.first == b.first && graph.edge_oid[a.second] == graph.edge_oid[b.second];
  };
  // `unique` drops only neighbours, so it relies on the sort above. If edges 10 and 11 both belong
  // to object 7 of a source, edge 10 is kept.
  features.erase(std::unique(features.begin(), features.end(), same_feature), features.end());
  std::vector<PlainValue>& values = lines_->values;
  for (const auto& [source, edge] : features) {
    // The set outlives the call, so a feature written by an earlier call is passed over here too.
    if (!features_written_.emplace(source, graph.edge_oid[edge]).second) continue;
    // Facility 1 and the costs 0 and 1 are constants here, not results of the search.
    values.assign({int64_t{1}, 0.0, 1.0});
    // Adds an empty value for each total, so that the source fields after them still meet their
    // columns.
    values.resize(values.size() + 2 * lines_->fields.totals.size());
    if (settings_.include_source_information) {
      values.insert(values.end(), {int64_t{source}, SourceOidValue(graph.edge_oid[edge]), 0.0, 1.0});
    }
    // A feature without a shape gives a row without one.
    lines_->rows.Insert(values, cutter.WholeStreet(edge));
  }
}

void RuntimeServiceAreaRowWriter::Flush() {
  // An output that was not asked for has no writer, so each is tested on its own.
  if (polygons_) polygons_->cursor.Flush();
  if (lines_) lines_->rows.Flush();
}

}  // namespace kovu::sa
