#pragma once

#include <string>

#include "platform/com/variant.h"
#include "platform/geometry/geometry.h"
#include "platform/store/domain.h"
#include "platform/store/field_type.h"

namespace kovu {

/// The shapes that a geometry field holds.
struct GeometryDef {
  /// Point, multipoint, polyline or polygon.
  GeometryType type = GeometryType::kNull;
  /// A table replaces null with the unknown system.
  Ref<SpatialReference> spatial_reference;
  bool has_z = false;
  bool has_m = false;

  bool operator==(const GeometryDef& other) const;
};

/// A column of a table, as a plain value: `Field{L"Name", FieldType::kString, 500}`.
struct Field {
  std::wstring name;
  FieldType type = FieldType::kInteger;
  /// For a text, the characters it is meant to hold, or 0 for any number. A longer text is kept whole.
  int32_t length = 0;
  bool nullable = true;
  /// Empty or null for none.
  Variant default_value;
  /// Empty for the name.
  std::wstring alias;
  /// Describes the values; it is not enforced.
  Ref<IDomain> domain;
  /// A required field cannot be deleted.
  bool required = false;
  /// For people who edit the table; programs may write any field.
  bool editable = true;
  /// Of a geometry field.
  GeometryDef geometry;

  const std::wstring& AliasName() const { return alias.empty() ? name : alias; }
  VarType ValueType() const;
  /// What a new row holds: the default value, else null, else zero or an empty text.
  Variant InitialValue() const;
  /// The value in this field's type. Empty and NaN are null, and null becomes the default value where the field has one
  /// and is not nullable. Throws store_error::kInvalidValue.
  Variant Coerce(Variant value) const;

  bool operator==(const Field& other) const;
};

Field MakeIdField(std::wstring name = L"ObjectID");
Field MakeShapeField(GeometryDef geometry, std::wstring name = L"Shape");

bool IsKnownFieldType(FieldType type);

/// A local time with its distance from UTC. It does not change.
class TimestampOffset final : public Object {
 public:
  TimestampOffset(OleDate local, int offset_minutes) : local_(local), offset_minutes_(offset_minutes) {}

  OleDate Local() const { return local_; }
  /// Positive east of Greenwich.
  int OffsetMinutes() const { return offset_minutes_; }
  OleDate Utc() const;
  /// "2024-05-17T08:30:15.250+02:00"
  std::wstring ToString() const;

 private:
  OleDate local_;
  int offset_minutes_;
};

}  // namespace kovu
