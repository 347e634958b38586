/*
 * Keeps a row's place on the network in the row's own fields: one location in four fields, or a
 * set of ranges saved as a blob. Field positions are looked up by name and checked before use, and
 * a row that lacks the fields answers S_FALSE. A location passes through the two free functions,
 * which convert between field values and a NetworkLocation. A new shape goes to the base row
 * first, and then the place that belonged to the old shape is cleared.
 */
#include "travexor/locating/location_row.h"

#include <algorithm>

#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"
#include "travexor/locating/location_ranges.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

// The order must match the bindings `[x, y, z, distance, status]` below, and the count must be
// that of snap_fields_, since Has fills that array from this one.
constexpr std::array kSnapFields{kSnapXField, kSnapYField, kSnapZField, kDistanceToNetworkField, kStatusField};

// Must run before Row::SetShape, as it compares with the shape the row still holds. A buffer
// without a shape keeps its location when it gets its first one; a buffer with a shape loses it to
// a different shape or to null.
bool LosesItsPlace(const Row& row, const Geometry* new_shape) {
  if (!row.IsBuffer()) return true;
  const Ref<Geometry> shape = row.Shape();
  return shape && !(new_shape && shape->IsEqual(new_shape));
}

}  // namespace

NetworkLocation ReadLocationFields(const Row& row, const LocationFieldIndexes& fields, NetworkLocation location) {
  const auto [source_id, source_oid, position, side] = fields;
  // A value that is not a number is not taken for the one of `location`, which only a missing one keeps.
  const NetworkLocation nowhere{.position = -1, .side = SideOfEdge{}};
  // With a position of 0.25 in `location`, a null or a text of blanks gives 0.25, while a text
  // that does not convert gives -1.
  const auto read = [&](int field, auto fallback, auto unreadable, auto convert) {
    const Variant& value = row.Value(field);
    if (!value.HasValue() || (value.IsText() && Trim(value.Text()).empty())) return fallback;
    return convert(value).value_or(unreadable);
  };
  const auto whole = [](const Variant& value) { return value.TryInt32(); };
  return {read(source_id, location.source_id, nowhere.source_id, whole),
          read(source_oid, location.source_oid, nowhere.source_oid, whole),
          read(position, location.position, nowhere.position, [](const Variant& value) { return value.TryDouble(); }),
          SideOfEdge{read(side, static_cast<int32_t>(location.side), static_cast<int32_t>(nowhere.side), whole)}};
}

bool WriteLocationFields(Row& row, const LocationFieldIndexes& fields, const NetworkLocation& location) {
  const Variant values[] = {location.source_id, location.source_oid, location.position,
                            static_cast<int32_t>(location.side)};
  bool changed = false;
  for (size_t i = 0; i < fields.size(); ++i) {
    // A value that does not convert yields an empty optional, which equals no number, so the field
    // is set.
    if (row.Value(fields[i]).TryDouble() == values[i].ToDouble()) continue;
    row.Set(fields[i], values[i]);
    changed = true;
  }
  return changed;
}

bool RZLocationRow::Has(std::span<const int> group) {
  if (!GetTable()) return false;
  FollowTable();
  if (indexed_fields_.get() != &GetFields()) {
    indexed_fields_ = &GetFields();
    const auto find = [&](std::wstring_view name) { return FindField(name); };
    std::ranges::transform(kNetworkLocationFields, location_fields_.begin(), find);
    std::ranges::transform(kSnapFields, snap_fields_.begin(), find);
  }
  // `group` views a member array, so it shows the indexes refreshed above. One missing field, as
  // in {3, 4, -1, 6}, fails the whole group.
  return std::ranges::min(group) >= 0;
}

void RZLocationRow::SetShape(const Geometry* shape) {
  const bool moves = LosesItsPlace(*this, shape);
  Row::SetShape(shape);
  if (moves) Check(ClearLocation());
}

HRESULT RZLocationRow::put_Location(IRZLocation* location) {
  return location ? Guard([&] { return PutLocation(LocationValueOf(location)); }) : E_POINTER;
}

HRESULT RZLocationRow::PutLocation(const NetworkLocation& location) {
  return Guard([&] {
    if (!Has(location_fields_)) return S_FALSE;
    // The snap values describe the old place, so they go when a location field changes; writing
    // the same location again keeps them. A caller that stores both must therefore call
    // SetSnapInfo after put_Location.
    if (WriteLocationFields(*this, location_fields_, location) && Has(snap_fields_)) {
      const auto [x, y, z, distance, status] = snap_fields_;
      for (const int field : {x, y, z, distance}) SetNull(field);
    }
    return S_OK;
  });
}

HRESULT RZLocationRow::get_Location(Ref<IRZLocation>* location) {
  return Guard([&] { return QueryLocation(Out(location) = Make<RZLocation>()); });
}

HRESULT RZLocationRow::QueryLocation(IRZLocation* location) {
  if (!location) return E_POINTER;
  return Guard([&] {
    if (!Has(location_fields_)) return S_FALSE;
    SetLocationValue(*location, ReadLocationFields(*this, location_fields_, LocationValueOf(location)));
    return S_OK;
  });
}

HRESULT RZLocationRow::SetSnapInfo(Geometry* point, double meters, bool on_closest) {
  // No usable point or a negative distance means that nothing was found, so the whole location
  // goes, not just the snap fields.
  if (!point || point->IsEmpty() || meters < 0) return ClearLocation();
  return Guard([&] {
    if (!Has(snap_fields_)) return S_FALSE;
    const auto [x, y, z, distance, status] = snap_fields_;
    const Vertex& snapped = point->Position();
    Set(x, snapped.x);
    Set(y, snapped.y);
    Set(z, point->HasZ() ? snapped.z : 0.0);
    Set(distance, meters);

    constexpr auto kDisplaced = static_cast<int32_t>(LocationStatus::kNotLocatedOnClosest);
    if (!on_closest) {
      Set(status, kDisplaced);
    } else if (Value(status).TryInt32() == kDisplaced) {
      Set(status, static_cast<int32_t>(LocationStatus::kOk));
    }
    return S_OK;
  });
}

int RZLocationRangesRow::RangesField() const {
  const int field = GetTable() ? FindField(kLocationsField) : -1;
  return field >= 0 && GetFields()[field].type == FieldType::kBlob ? field : -1;
}

void RZLocationRangesRow::SetShape(const Geometry* shape) {
  const bool moves = LosesItsPlace(*this, shape);
  Row::SetShape(shape);
  // The field gets the saved form of empty ranges rather than a null.
  if (moves) Check(put_LocationRanges(Make<RZLocationRanges>()));
}

HRESULT RZLocationRangesRow::put_LocationRanges(IRZLocationRanges* ranges) {
  if (!ranges) return E_POINTER;
  if (RangesField() < 0) return S_FALSE;
  const auto persisted = As<IPersistStream>(ranges);
  if (!persisted) return E_INVALIDARG;
  return Guard([&] {
    Set(kLocationsField, SaveObject(ranges));
    // Comes after the save, so ranges that could not be stored still count as changed.
    persisted->ClearDirty();
  });
}

HRESULT RZLocationRangesRow::get_LocationRanges(Ref<IRZLocationRanges>* ranges) {
  return Guard([&] {
    Out(ranges) = nullptr;
    if (const int field = RangesField(); field >= 0) *ranges = LocationRangesFromValue(Value(field));
    return *ranges ? S_OK : S_FALSE;
  });
}

}  // namespace kovu
