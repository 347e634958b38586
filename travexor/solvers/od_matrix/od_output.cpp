#include "travexor/solvers/od_matrix/od_output.h"

#include "platform/store/random_access_cursor.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/od_matrix/messages.h"

namespace kovu::od {

RZODCostMatrixOutput::RZODCostMatrixOutput(MatrixJob& job, Options options)
    : job_(job),
      options_(options),
      // Between its rows the solve reads only the matrix, so the database can take each group on a thread of its own.
      lines_(*job.session.GetInputClass(kODLinesClass), RowLoader::Writer::kOwnThread),
      name_field_(lines_.table().FieldIndex(kNameField)),
      origin_field_(lines_.table().FieldIndex(L"OriginID")),
      destination_field_(lines_.table().FieldIndex(L"DestinationID")),
      rank_field_(lines_.table().FieldIndex(L"DestinationRank")),
      origins_(ReadLocationNamesAndPoints(job.origins)),
      destination_groups_(job.matrix->GetDestinationCount()),
      line_(Make<Geometry>(GeometryType::kPolyline, job.origins.table->GetSpatialReference())) {
  line_->SetHasZ(job.session.HasZ());
  for (const std::wstring& attribute : job.matrix->AttributeNames()) {
    total_fields_.push_back(lines_.table().FindField(L"Total_" + attribute));
  }
  for (LineEnd& end : ReadLocationNamesAndPoints(job.destinations)) {
    destination_groups_[job.destinations.index.at(end.object_id)].push_back(std::move(end));
  }
}

std::vector<RZODCostMatrixOutput::LineEnd> RZODCostMatrixOutput::ReadLocationNamesAndPoints(const Side& side) const {
  const int name_field = side.table->FieldIndex(kNameField);
  RandomAccessCursor rows(*side.table);
  std::vector<LineEnd> ends;
  for (const LocationRecord& record : side.records) {
    const Ref<Row> row = rows.Get(record.object_id);
    ends.push_back({record.object_id, row->Text(name_field),
                    record.has_point ? std::optional(row->Shape()->Position()) : std::nullopt});
  }
  return ends;
}

void RZODCostMatrixOutput::WriteRows(size_t origin_count) {
  const Stopwatch::Lap lap(job_.session.metrics().write_results);
  for (; origins_written_ < origin_count; ++origins_written_) {
    job_.session.ThrowIfCancelled();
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
    if (impedance > origin.cutoff) return;
    for (size_t attribute = 0; attribute < costs_.size(); ++attribute) {
      if (total_fields_[attribute] >= 0) lines_.buffer().Set(total_fields_[attribute], costs_[attribute][place]);
    }
    for (const LineEnd& to : destination_groups_[reached_[place]]) {
      if (rank == origin.target_count) return;
      WriteODLine(from, to, ++rank);
      job_.total_cost += impedance;
    }
  }
}

void RZODCostMatrixOutput::WriteODLine(const LineEnd& from, const LineEnd& to, int32_t rank) {
  Row& row = lines_.buffer();
  if (options_.draw_lines) row.SetShape(LineBetween(from, to));
  const bool is_named = options_.always_named || (!from.name.empty() && !to.name.empty());
  if (is_named) name_.assign(from.name).append(L" - ").append(to.name);
  row.Set(name_field_, is_named ? Variant(name_) : Variant::Null());
  row.Set(origin_field_, from.object_id);
  row.Set(destination_field_, to.object_id);
  row.Set(rank_field_, rank);
  lines_.Insert();
}

const Geometry* RZODCostMatrixOutput::LineBetween(const LineEnd& from, const LineEnd& to) {
  origin_shape_missing_ |= !from.point;
  destination_shape_missing_ |= !to.point;
  if (!from.point || !to.point) return nullptr;
  line_->SetVertices(std::array{*from.point, *to.point});
  return line_;
}

void RZODCostMatrixOutput::ReportEmptyShapes() const {
  const std::wstring lines = lines_.table().Name();
  if (origin_shape_missing_) job_.session.Warn(S_OK, Message::StraightLineEmpty(lines, job_.origins.Name()));
  if (destination_shape_missing_) job_.session.Warn(S_OK, Message::StraightLineEmpty(lines, job_.destinations.Name()));
}

}  // namespace kovu::od
