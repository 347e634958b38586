/*
 * Turns the rows of a solved matrix into ODLines records. The constructor reads the names and
 * points of all locations once, and groups the destinations by matrix index. WriteRows can then be
 * called again and again while the solve goes on, provided the matrix already has the costs of the
 * origins it is asked for. Finish must follow the last call, and ReportEmptyShapes tells only of
 * lines written before it.
 */
#include "travexor/solvers/od_matrix/od_output.h"

#include "platform/com/utf8.h"
#include "platform/store/random_access_cursor.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/od_matrix/messages.h"

namespace kovu::od {
namespace {

/// The fields of a line's values, in the order of their columns, and the attributes whose totals the class has.
std::vector<int> LineFields(const Table& lines, const std::vector<std::wstring>& attributes,
                            std::vector<size_t>& total_attributes) {
  // These four must stay in the order of the Column enum, since values are matched to fields by
  // position.
  std::vector<int> fields{lines.FieldIndex(kNameField), lines.FieldIndex(L"OriginID"),
                          lines.FieldIndex(L"DestinationID"), lines.FieldIndex(L"DestinationRank")};
  for (size_t attribute = 0; attribute < attributes.size(); ++attribute) {
    // Attributes without a total field are skipped, so columns and attributes can differ. If only
    // the second of two attributes has a field, `total_attributes` is {1}, and the column
    // kFirstTotal takes its value from attribute 1.
    const int field = lines.FindField(L"Total_" + attributes[attribute]);
    if (field < 0) continue;
    fields.push_back(field);
    total_attributes.push_back(attribute);
  }
  return fields;
}

}  // namespace

// Needs a matrix and filled indexes in the job. LineFields() fills `total_attributes_` while
// `lines_` is being built, so that member must be declared before `lines_`, and `values_`, which
// is sized by it, after.
RZODCostMatrixOutput::RZODCostMatrixOutput(MatrixJob& job, Options options)
    : job_(job),
      options_(options),
      // Between its rows the solve reads only the matrix, so the database can take each group on a thread of its own.
      lines_(*job.session.GetInputClass(kODLinesClass),
             LineFields(*job.session.GetInputClass(kODLinesClass), job.matrix->AttributeNames(), total_attributes_),
             RowLoader::Writer::kOwnThread),
      origins_(ReadLocationNamesAndPoints(job.origins)),
      destination_groups_(job.matrix->GetDestinationCount()),
      values_(kFirstTotal + total_attributes_.size()) {
  for (LineEnd& end : ReadLocationNamesAndPoints(job.destinations)) {
    destination_groups_[job.destinations.index.at(end.object_id)].push_back(std::move(end));
  }
}

// Gives one end for each record, in the same order. WriteRows() pairs the two by position, so the
// records must not be reordered once the output exists.
std::vector<RZODCostMatrixOutput::LineEnd> RZODCostMatrixOutput::ReadLocationNamesAndPoints(const Side& side) const {
  const int name_field = side.table->FieldIndex(kNameField);
  RandomAccessCursor rows(*side.table);
  std::vector<LineEnd> ends;
  for (const LocationRecord& record : side.records) {
    const Ref<Row> row = rows.Get(record.object_id);
    ends.push_back({record.object_id, ToUtf8(row->Text(name_field)),
                    record.has_point ? std::optional(row->Shape()->Position()) : std::nullopt});
  }
  return ends;
}

// The count is a total and not an increment: after WriteRows(3), WriteRows(5) writes just the
// fourth and fifth origins. It must not exceed the number of origin records.
void RZODCostMatrixOutput::WriteRows(size_t origin_count) {
  const Stopwatch::Lap lap(job_.session.metrics().write_results);
  for (; origins_written_ < origin_count; ++origins_written_) {
    if (options_.polls_each_origin) job_.session.ThrowIfCancelled();
    WriteLinesFrom(job_.origins.records[origins_written_], origins_[origins_written_]);
  }
}

void RZODCostMatrixOutput::Finish() {
  const Stopwatch::Lap lap(job_.session.metrics().write_results);
  lines_.Flush();
}

void RZODCostMatrixOutput::WriteLinesFrom(const LocationRecord& origin, const LineEnd& from) {
  job_.matrix->GetRow(job_.origins.IndexOf(origin), reached_, costs_);
  int32_t rank = 0;
  for (size_t place = 0; place < reached_.size(); ++place) {
    const double impedance = costs_.front()[place];
    // Ending the origin here relies on the row being sorted by rising impedance. A cost equal to
    // the cutoff still gets its line.
    if (impedance > origin.cutoff) return;
    for (size_t total = 0; total < total_attributes_.size(); ++total) {
      values_[kFirstTotal + total] = costs_[total_attributes_[total]][place];
    }
    for (const LineEnd& to : destination_groups_[reached_[place]]) {
      // Tested for each destination and not for each place, so a shared place can be cut short.
      // With a target count of 3 and two places of two destinations each, ranks 1 to 3 are written
      // and the fourth destination is left out.
      if (rank == origin.target_count) return;
      WriteODLine(from, to, ++rank);
      job_.total_cost += impedance;
    }
  }
}

void RZODCostMatrixOutput::WriteODLine(const LineEnd& from, const LineEnd& to, int32_t rank) {
  // With `always_named`, an empty start and the end "Shop" give " - Shop"; without it, that line
  // has no name.
  const bool is_named = options_.always_named || (!from.name.empty() && !to.name.empty());
  if (is_named) name_.assign(from.name).append(" - ").append(to.name);
  values_[kName] = is_named ? PlainValue(std::string_view(name_)) : PlainValue();
  values_[kOrigin] = int64_t{from.object_id};
  values_[kDestination] = int64_t{to.object_id};
  values_[kRank] = int64_t{rank};
  lines_.Insert(values_, options_.draw_lines ? LineBetween(from, to) : nullptr);
}

// A new line for each row, which the loader keeps.
Ref<Geometry> RZODCostMatrixOutput::LineBetween(const LineEnd& from, const LineEnd& to) {
  // Both flags are updated before the return, so a line that lacks both points counts for both
  // warnings.
  origin_shape_missing_ |= !from.point;
  destination_shape_missing_ |= !to.point;
  if (!from.point || !to.point) return nullptr;
  const Ref<Geometry> line = Make<Geometry>(GeometryType::kPolyline, job_.origins.table->GetSpatialReference());
  line->SetHasZ(job_.session.HasZ());
  line->SetVertices(std::array{*from.point, *to.point});
  return line;
}

// Gives at most one warning for each side, however many lines lack a point.
void RZODCostMatrixOutput::ReportEmptyShapes() const {
  const std::wstring lines = lines_.table().AliasName();
  if (origin_shape_missing_) job_.session.Warn(S_OK, Message::StraightLineEmpty(lines, job_.origins.Name()));
  if (destination_shape_missing_) job_.session.Warn(S_OK, Message::StraightLineEmpty(lines, job_.destinations.Name()));
}

}  // namespace kovu::od
