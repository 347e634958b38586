/*
 * Finds the columns behind descriptors in a table and converts row values through the indexes
 * found. Lookup has to come before reading: it writes the index into the descriptor and lets the
 * type check settle the type or the mismatch state. The row readers share one test for an absent
 * column and a null, so both reach the caller as an empty result.
 */
#include "travexor/directions/data/field_binding.h"

#include <algorithm>

namespace kovu::DirectionsX {
namespace {

// Geometry that is neither a point nor a polyline falls back to the general shape, and the Z
// variant is derived from that result afterwards.
field_type ShapeKind(const GeometryDef& geometry) {
  const field_type flat = geometry.type == GeometryType::kPoint      ? field_type::point
                          : geometry.type == GeometryType::kPolyline ? field_type::polyline
                                                                     : field_type::shape;
  return geometry.has_z ? ToZType(flat) : flat;
}

field_type KindOf(const Field& column) {
  switch (column.type) {
    case FieldType::kOid:
      return field_type::object_id;
    case FieldType::kString:
      return field_type::text;
    case FieldType::kSmallInteger:
    case FieldType::kInteger:
    case FieldType::kBigInteger:  // What a plain INTEGER column of a GeoPackage is.
    case FieldType::kSingle:
      return field_type::integer;
    case FieldType::kDouble:
      return field_type::real;
    case FieldType::kDate:
      return field_type::date;
    case FieldType::kGeometry:
      return ShapeKind(column.geometry);
    default:
      return field_type::any;
  }
}

// A compatible column replaces the wanted type with its own kind, so a repeated lookup tests
// against that kind and no longer against the one first asked for.
void CheckFieldType(field& descriptor, const Field& column) {
  const field_type actual = KindOf(column);
  if (IsFieldTypeCompatible(descriptor, actual)) {
    descriptor.type = actual;
  } else if (descriptor.type != field_type::any && descriptor.type != actual) {
    // The index that the lookup found stays in place, so the state is what tells of the mismatch.
    descriptor.state = field_state::type_mismatch;
  }
}

// The order of the two tests matters: the row is asked about null only with an index that has
// passed the first one.
bool HasValue(const Row& row, const field& descriptor) {
  return IsValidFieldIndex(descriptor) && !row.IsNull(descriptor.index);
}

}  // namespace

void LookupFieldDescriptor(const Fields& fields, field& descriptor) {
  if (descriptor.name.empty() || descriptor.state == field_state::disabled) return;
  descriptor.index = fields.Find(descriptor.name);
  // The alias is tried only when no column bears the name. A column found by name but of the wrong
  // type becomes a mismatch and does not lead on to the alias.
  if (descriptor.index < 0 && !descriptor.alias.empty()) descriptor.index = fields.Find(descriptor.alias);
  if (descriptor.index >= 0) CheckFieldType(descriptor, fields[descriptor.index]);
}

void LookupFieldDescriptors(const Fields& fields, const field_list& descriptors) {
  for (field* descriptor : descriptors) LookupFieldDescriptor(fields, *descriptor);
}

// This has to run before the lookup, as BindTable does it, because the lookup passes over
// descriptors whose names are still empty.
void DescribeTable(const Table& table, DirectionsTableSchema& schema) {
  // A table without a class ID is bound all the same.
  schema.id = std::max(table.ClassId(), 0);
  schema.table_name = table.Name();
  schema.object_id.name = table.IdFieldName();
  schema.shape.name = table.ShapeFieldName();
}

// The filter must reject descriptors without an index, since the index is used here unchecked. The
// name comes from the column itself, so a field found by its alias is queried under the name the
// table knows.
std::wstring JoinFilteredFieldNames(const Fields& fields, const field_list& descriptors, field_filter filter) {
  std::vector<std::wstring_view> names;
  for (const field* descriptor : descriptors) {
    if (filter(*descriptor)) names.push_back(fields[descriptor->index].name);
  }
  return Join(names, L",");
}

std::optional<int32_t> ReadRowInt32(const Row& row, const field& descriptor) {
  return HasValue(row, descriptor) ? std::optional(row.Int(descriptor.index)) : std::nullopt;
}

std::optional<int64_t> ReadRowInt64(const Row& row, const field& descriptor) {
  return HasValue(row, descriptor) ? std::optional(row.Int64(descriptor.index)) : std::nullopt;
}

std::optional<double> ReadRowDouble(const Row& row, const field& descriptor) {
  return HasValue(row, descriptor) ? std::optional(row.Double(descriptor.index)) : std::nullopt;
}

std::wstring_view ReadRowText(const Row& row, const field& descriptor) {
  return HasValue(row, descriptor) ? row.Value(descriptor.index).Text() : std::wstring_view();
}

// The result lies in the route's pool and not in the row, so it can be kept after the row is gone.
// Empty text takes no entry in the pool.
std::wstring_view ReadRowName(const Row& row, const field& descriptor, directions_route& route) {
  const std::wstring_view text = ReadRowText(row, descriptor);
  return text.empty() ? text : route.InternTrimmedName(text);
}

}  // namespace kovu::DirectionsX
