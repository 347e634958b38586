#include "travexor/snap/gps_point_table.h"

#include "platform/framework/text.h"
#include "platform/store/cursor.h"
#include "platform/store/field.h"
#include "travexor/locating/errors.h"
#include "travexor/snap/messages.h"
#include "travexor/snap/snap_errors.h"
#include "travexor/snap/snap_timings.h"

namespace kovu::snap {
namespace {

/// The input fields that the matcher reads, by their fixed names.
constexpr std::pair<std::wstring_view, int32_t PointFieldPositions::*> kNamedFields[] = {
    {L"location_timestamp", &PointFieldPositions::timestamp},
    {L"horizontal_accuracy", &PointFieldPositions::accuracy},
    {L"speed", &PointFieldPositions::speed},
    {L"course", &PointFieldPositions::course},
};

PointFieldPositions FindPositions(const Ref<Fields>& fields) {
  PointFieldPositions positions{.fields = fields};
  // A later field of a kind overrides an earlier one.
  for (int i = 0; i < fields->Count(); ++i) {
    const Field& field = (*fields)[i];
    if (field.type == FieldType::kOid) positions.object_id = i;
    if (field.type == FieldType::kGeometry) positions.shape = i;
    for (const auto& [name, member] : kNamedFields) {
      if (field.name.size() == name.size() && EqualsNoCase(field.name, name)) positions.*member = i;
    }
  }
  return positions;
}

/// The words for the shapes that a track cannot be made of.
constexpr std::pair<GeometryType, std::wstring_view> kNotPoints[] = {
    {GeometryType::kMultipoint, L"multipoints"},
    {GeometryType::kPolyline, L"polylines"},
    {GeometryType::kPolygon, L"polygons"},
};

/// A row without a point is a fix that cannot be placed, so an input of other shapes would load as a track of which
/// nothing can be snapped. A table without shapes, or whose shapes are of no one kind, may still give its rows.
void RequirePoints(const Table& input) {
  if (!input.IsFeatureClass()) return;
  for (const auto& [type, shapes] : kNotPoints) {
    if (input.ShapeType() == type)
      throw HrException(locating_error::kWrongInputGeometry,
                        Format(L"The GPS points must be point features, but \"{}\" holds {}.", input.Name(), shapes));
  }
}

GPSPointRow CopyRow(const GPSPointRow& row) {
  GPSPointRow copy = row;
  if (row.point) copy.point = row.point->Copy();
  return copy;
}

}  // namespace

void GPSPointTable::Load(Table& input, int32_t limit, SnapToRoadsTimings& timings) {
  timings.point_loading.Clear();
  const SnapTimer::Lap lap(timings.point_loading);
  if (limit < 0) throw HrException(E_UNEXPECTED, Message::NegativeRowLimit());
  RequirePoints(input);
  if (limit != kNoRowLimit) {
    const int64_t count = input.RowCount();
    if (count > limit) throw HrException(kTooManyRows, Message::TooManyInputRows(limit));
  }
  const Ref<Cursor> cursor = input.Search();
  const Ref<Fields> fields = Make<Fields>(cursor->GetFields().List());
  loads_.push_back(FindPositions(fields));
  const PointFieldPositions& positions = loads_.back();
  for (Row& row : cursor) {
    GPSPointRow point{.load = loads_.size() - 1, .values = row.Values()};
    if (positions.shape >= 0) {
      const Ref<Geometry> shape = row.ShapeCopy();
      if (shape && shape->IsPoint() && !shape->IsEmpty()) point.point = shape;
      point.values[static_cast<size_t>(positions.shape)] = Variant::Null();
    }
    if (positions.object_id >= 0) {
      point.oid = row.Value(positions.object_id).ToInt64();
    } else if (row.Id() > 0) {
      point.oid = row.Id();
    }
    rows_.push_back(std::move(point));
  }
  fields_ = fields;
}

std::optional<double> GPSPointTable::Double(const GPSPointRow& row, int32_t position) const {
  if (position < 0 || static_cast<size_t>(position) >= row.values.size()) return {};
  const Variant& value = row.values[static_cast<size_t>(position)];
  if (!value.HasValue()) return {};
  return value.TryDouble();
}

std::optional<double> GPSPointTable::Timestamp(const GPSPointRow& row) const {
  const int32_t position = PositionsOf(row).timestamp;
  if (position < 0 || static_cast<size_t>(position) >= row.values.size()) return {};
  const Variant& value = row.values[static_cast<size_t>(position)];
  // A time stamp with its offset, as a CSV file's, is taken at its moment in UTC.
  if (const auto timestamp = As<TimestampOffset>(value.GetObject())) return timestamp->Utc().days;
  if (value.Type() != VT_DATE) return {};
  return value.ToDate().days;
}

GPSPointTable GPSPointTable::Copy() const {
  GPSPointTable copy;
  copy.loads_ = loads_;
  copy.fields_ = fields_;
  copy.rows_.reserve(rows_.size());
  for (const GPSPointRow& row : rows_) copy.rows_.push_back(CopyRow(row));
  return copy;
}

GPSPointTable GPSPointTable::WithoutRows() const {
  // A solve before any load.
  if (!fields_) throw HrException(E_UNEXPECTED, Message::InsufficientSnapInput());
  GPSPointTable empty;
  empty.loads_ = loads_;
  empty.fields_ = fields_;
  return empty;
}

}  // namespace kovu::snap
