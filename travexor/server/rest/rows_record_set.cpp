/*
 * Turns rows of named values into an in-memory table in two passes over the same rows. The first
 * pass works out the fields, because the table is created from a finished definition and a later
 * row may still add a field or widen its type. The second pass copies the rows through one shared
 * buffer into the table. Both passes tell shape, object ID and plain attributes apart by the same
 * two name tests, so a change to how one pass sorts a property has to be matched in the other.
 */
#include "travexor/server/rest/rows_record_set.h"

#include <optional>

#include "platform/com/error.h"
#include "platform/framework/property_set.h"
#include "platform/framework/text.h"
#include "platform/geometry/geometry.h"
#include "platform/store/catalog.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"

namespace kovu {
namespace {

bool IsShape(std::wstring_view name) { return EqualsNoCase(name, L"Shape"); }
bool IsObjectId(std::wstring_view name) { return EqualsNoCase(name, L"ObjectID"); }

// Null and the types not listed here yield nothing, so such a value leaves its field's type open.
std::optional<FieldType> FieldTypeOf(const Variant& value) {
  switch (value.Type()) {
    case VT_I2:
    case VT_I4:
      return FieldType::kInteger;
    case VT_I8:
      return FieldType::kBigInteger;
    case VT_R4:
    case VT_R8:
      return FieldType::kDouble;
    case VT_DATE:
      return FieldType::kDate;
    case VT_BOOL:
      return FieldType::kSmallInteger;
    case VT_BSTR:
      return FieldType::kString;
    default:
      return std::nullopt;
  }
}

/// Where two rows disagree, the wider type holds both.
FieldType Wider(FieldType a, FieldType b) {
  if (a == b) return a;
  if (a == FieldType::kString || b == FieldType::kString) return FieldType::kString;
  // A date and a number have no common numeric type here, so a date in one row and 7 in another
  // make the field a text.
  if (a == FieldType::kDate || b == FieldType::kDate) return FieldType::kString;
  if (a == FieldType::kDouble || b == FieldType::kDouble) return FieldType::kDouble;
  // Only differing whole-number types get this far. A boolean counts as kSmallInteger, so true in
  // one row and 3 in another give kBigInteger.
  return FieldType::kBigInteger;
}

TableDefinition DefinitionOf(const std::vector<Ref<PropertySet>>& rows, std::wstring_view name) {
  TableDefinition definition{.name = std::wstring(name)};
  // Runs parallel to `definition.fields`; an empty entry means that no value has settled the type
  // yet.
  std::vector<std::optional<FieldType>> types;
  std::optional<Field> shape;
  for (const Ref<PropertySet>& row : rows) {
    for (const PropertySet::Property& property : *row) {
      if (IsShape(property.name)) {
        const auto geometry = As<Geometry>(property.value.GetObject());
        if (!geometry) continue;
        if (!shape) {
          shape = Field{.name = L"Shape", .type = FieldType::kGeometry};
          // The first geometry settles the type and spatial reference; later ones can only add Z.
          shape->geometry = {.type = geometry->Type(), .spatial_reference = geometry->GetSpatialReference()};
        }
        shape->geometry.has_z = shape->geometry.has_z || geometry->HasZ();
        continue;
      }
      // The record set has its own object ID field, which a row's "ObjectID" can only name.
      if (IsObjectId(property.name)) continue;
      size_t index = 0;
      while (index < definition.fields.size() && !EqualsNoCase(definition.fields[index].name, property.name)) ++index;
      if (index == definition.fields.size()) {
        // Text is the fallback that stays when no row gives the field a typed value.
        definition.fields.push_back(Field{.name = property.name, .type = FieldType::kString});
        types.emplace_back();
      }
      if (const std::optional<FieldType> type = FieldTypeOf(property.value)) {
        types[index] = types[index] ? Wider(*types[index], *type) : *type;
      }
    }
  }
  for (size_t i = 0; i < definition.fields.size(); ++i) {
    if (types[i]) definition.fields[i].type = *types[i];
  }
  // The shape goes in front only after the types were applied by index; any earlier, it would
  // shift the fields against `types`.
  if (shape) definition.fields.insert(definition.fields.begin(), std::move(*shape));
  return definition;
}

}  // namespace

Ref<Table> RowsAsRecordSet(const std::vector<Ref<PropertySet>>& rows, std::wstring_view name) {
  const Ref<Table> table = CreateMemoryWorkspace(L"RecordSet")->CreateTable(DefinitionOf(rows, name));
  const Fields& fields = *table->GetFields();
  const Ref<Row> buffer = table->CreateRowBuffer();
  for (const Ref<PropertySet>& row : rows) {
    // Without this, an attribute that the row lacks would keep the previous row's value.
    buffer->Reset();
    std::optional<int64_t> id;
    for (const PropertySet::Property& property : *row) {
      if (IsShape(property.name)) {
        if (const auto geometry = As<Geometry>(property.value.GetObject())) buffer->SetShape(geometry.get());
      } else if (IsObjectId(property.name)) {
        // Only a whole number above 0 is an object ID; a client's null or text for a row not yet stored is none.
        if (property.value.IsInteger() && property.value.ToInt64() > 0) id = property.value.ToInt64();
      } else if (const int index = fields.Find(property.name); index >= 0 && property.value.HasValue()) {
        // A field widened to text needs its numbers as text too, so 7 goes in as "7".
        buffer->Set(index,
                    fields[index].type == FieldType::kString ? Variant(property.value.ToString()) : property.value);
      }
    }
    // An ID already in the table is not used twice: of two rows with ID 5, the first keeps it and
    // the second is inserted as a row without an ID.
    if (id && !table->FindRow(*id)) {
      buffer->SetId(*id);
      table->InsertKeepingId(*buffer);
    } else {
      table->Insert(*buffer);
    }
  }
  return table;
}

}  // namespace kovu
