#include "travexor/server/property_set_records.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "platform/com/error.h"
#include "platform/framework/arrays.h"
#include "platform/framework/property_set.h"
#include "platform/framework/text.h"
#include "platform/geometry/geometry.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/geometry/topology.h"
#include "platform/store/field.h"
#include "platform/store/memory/record_set.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "travexor/interfaces/server.h"
#include "travexor/server/messages.h"

namespace kovu {
namespace {

/// The source of the failures told through the thread's error info.
constexpr std::wstring_view kErrorSource = L"Kovu Travexor";

/// The names that describe the shape rather than fields.
constexpr std::wstring_view kShapeProperties[] = {L"X", L"Y", L"Z", L"SpatialReference"};

bool IsShapeProperty(std::wstring_view name) {
  return std::ranges::any_of(kShapeProperties, [&](std::wstring_view shape) { return EqualsNoCase(shape, name); });
}

const PropertySet& PropertySetAt(const ObjectArray& sets, size_t index) {
  const auto* set = dynamic_cast<const PropertySet*>(sets.Items().at(index).get());
  if (!set) throw HrException(E_INVALIDARG, Message::InvalidPropertySet);
  return *set;
}

Ref<Geometry> GeometryOf(const Variant& value) { return As<Geometry>(value.GetObject()); }

/// The field that a value of the first property of its name makes; nothing for a shape, or a value of no field type.
std::optional<Field> FieldFor(std::wstring_view name, const Variant& value) {
  Field field{.name = std::wstring(name)};
  if (EqualsNoCase(name, L"PosAlong")) {
    field.type = FieldType::kDouble;
    return field;
  }
  switch (value.Type()) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_BSTR:
      field.type = FieldType::kString;
      field.length = 1024;
      return field;
    case VT_I2:
      field.type = FieldType::kSmallInteger;
      return field;
    case VT_I4:
    case VT_BOOL:
      field.type = FieldType::kInteger;
      return field;
    case VT_R4:
      field.type = FieldType::kSingle;
      return field;
    case VT_R8:
      field.type = FieldType::kDouble;
      return field;
    case VT_DATE:
      field.type = FieldType::kDate;
      return field;
    case VT_I8:
      field.type = FieldType::kBigInteger;
      return field;
    case VT_UNKNOWN:
      if (GeometryOf(value)) return std::nullopt;
      field.type = FieldType::kBlob;
      return field;
    default:
      return std::nullopt;
  }
}

struct ClassShape {
  GeometryType type = GeometryType::kNull;
  bool has_z = false;
};

Ref<Table> CreatePropertySetRecordSet(const ObjectArray& sets, const Ref<SpatialReference>& target, Table& target_class,
                                      ClassShape& shape) {
  std::vector<Field> fields{Field{.name = L"ObjectID", .type = FieldType::kOid, .nullable = false}};
  if (const GeometryDef* geometry = target_class.GetGeometryDef()) {
    shape = {geometry->type, geometry->has_z};
  }
  if (sets.size() > 0) {
    if (const Variant* first = PropertySetAt(sets, 0).Find(L"Shape")) {
      if (const Ref<Geometry> geometry = GeometryOf(*first)) shape.type = geometry->Type();
    }
  }
  if (shape.type != GeometryType::kNull) {
    fields.push_back(MakeShapeField({.type = shape.type, .spatial_reference = target, .has_z = shape.has_z}));
  }
  const auto has_field = [&](std::wstring_view name) {
    return std::ranges::any_of(fields, [&](const Field& field) { return EqualsNoCase(field.name, name); });
  };
  for (size_t i = 0; i < sets.size(); ++i) {
    for (const auto& [name, value] : PropertySetAt(sets, i)) {
      if (name.empty() || IsShapeProperty(name) || has_field(name)) continue;
      // A value of no field type gets none; the rows that give it are refused below, unless its name holds "Shape".
      if (std::optional<Field> field = FieldFor(name, value)) {
        fields.push_back(std::move(*field));
      } else if (!GeometryOf(value)) {
        SetErrorInfo(ErrorInfo{.code = kUnmappedVariantType,
                               .description = std::wstring(Message::UnmappedVariantType.text),
                               .source = std::wstring(kErrorSource),
                               .interface_id = IRZServer::kIid});
      }
    }
  }
  if (fields.size() == 1) fields.push_back(Field{.name = L"BlankField", .type = FieldType::kInteger});
  return Make<RecordSet>(TableDefinition{L"PropertySets", std::move(fields)});
}

/// The order of the rows: by the sort property's integer value, those without one after the others in their own order.
std::vector<size_t> RowOrder(const ObjectArray& sets, std::wstring_view sort_property) {
  std::vector<std::pair<int64_t, size_t>> keys;
  const size_t count = sets.size();
  for (size_t i = 0; i < count; ++i) {
    std::optional<int32_t> key;
    if (!sort_property.empty()) {
      if (const Variant* value = PropertySetAt(sets, i).Find(sort_property)) key = value->TryInt32();
    }
    keys.emplace_back(key ? *key : static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1, i);
  }
  if (!sort_property.empty()) std::ranges::stable_sort(keys, {}, &std::pair<int64_t, size_t>::first);
  std::vector<size_t> order;
  for (const auto& [key, index] : keys) order.push_back(index);
  return order;
}

bool IsLongitudeLatitude(const Vertex& vertex) {
  return vertex.x >= -180 && vertex.x <= 180 && vertex.y >= -90 && vertex.y <= 90;
}

bool IsWgs84(const Ref<SpatialReference>& reference) { return reference && reference->FactoryCode() == kWgs84Code; }

/// A copy of the input's shape in the target system, with Z as the class has it; null when it has no place there.
Ref<Geometry> ShapeFromInput(const Geometry& input, const Ref<SpatialReference>& target, bool class_has_z) {
  if (input.IsEmpty()) return nullptr;
  Ref<Geometry> shape = input.Copy();
  if (!IsWgs84(target) && !shape->GetSpatialReference() && IsLongitudeLatitude(shape->FromPoint())) {
    shape->SetSpatialReference(SpatialReference::Wgs84());
  }
  if (class_has_z && !shape->HasZ()) shape->SetConstantZ(0);
  if (!class_has_z && shape->HasZ()) shape->SetHasZ(false);
  try {
    shape->Project(target);
  } catch (const HrException&) {
    return nullptr;
  }
  return shape->IsPoint() ? shape : Simplified(*shape);
}

/// What a property set gives of its row besides the values of its fields.
struct RowPlacement {
  Ref<Geometry> shape;
  std::optional<double> x;
  std::optional<double> y;
  double z = 0;
  Ref<SpatialReference> point_reference;
  std::optional<int64_t> object_id;
};

/// Sets the row's fields from the property set and answers the rest; throws for a property that names no field.
RowPlacement ReadRowProperties(const PropertySet& set, Row& row, const Fields& fields,
                               const Ref<SpatialReference>& target, const ClassShape& class_shape) {
  RowPlacement placement;
  for (const auto& [name, value] : set) {
    if (EqualsNoCase(name, L"Shape")) {
      if (const Ref<Geometry> geometry = GeometryOf(value))
        placement.shape = ShapeFromInput(*geometry, target, class_shape.has_z);
    } else if (EqualsNoCase(name, L"X")) {
      placement.x = value.ToDouble();
    } else if (EqualsNoCase(name, L"Y")) {
      placement.y = value.ToDouble();
    } else if (EqualsNoCase(name, L"Z") && class_shape.has_z) {
      placement.z = value.TryDouble().value_or(0);
    } else if (EqualsNoCase(name, L"SpatialReference")) {
      if (const auto reference = As<SpatialReference>(value.GetObject())) placement.point_reference = reference;
    } else if (EqualsNoCase(name, L"ObjectID")) {
      if (value.IsInteger() && value.ToInt64() > 0) placement.object_id = value.ToInt64();
    } else if (const int field = fields.Find(name); field >= 0) {
      if (fields[field].editable) row.Set(field, value);
    } else if (ToUpper(name).find(L"SHAPE") == std::wstring::npos) {
      throw HrException(E_INVALIDARG, Message::PropertyNotMapped(name));
    }
  }
  return placement;
}

/// The point at the row's X and Y in the target system: from its own system where it names one, from WGS 1984 where
/// the numbers can only be longitude and latitude, else as given.
Ref<Geometry> PointOfPlacement(const RowPlacement& placement, const Ref<SpatialReference>& target, bool class_has_z) {
  Vertex position{*placement.x, *placement.y};
  if (class_has_z) position.z = placement.z;
  Ref<Geometry> shape;
  if (placement.point_reference) {
    shape = MakePoint(position, placement.point_reference);
    shape->Project(target);
  } else if (!IsWgs84(target) && IsLongitudeLatitude(position)) {
    shape = MakePoint(position, SpatialReference::Wgs84());
    shape->Project(target);
  } else {
    shape = MakePoint(position, target);
  }
  return shape;
}

}  // namespace

Ref<Table> ConvertPropertySetsToRecordSet(const ObjectArray& sets, const Ref<SpatialReference>& target,
                                          Table& target_class, std::wstring_view sort_property) {
  ClassShape class_shape;
  const Ref<Table> records = CreatePropertySetRecordSet(sets, target, target_class, class_shape);
  const Ref<Fields> fields = records->GetFields();
  const bool has_shape = class_shape.type != GeometryType::kNull;
  int64_t next_id = 1;
  for (const size_t index : RowOrder(sets, sort_property)) {
    const Ref<Row> row = records->CreateRowBuffer();
    RowPlacement placement = ReadRowProperties(PropertySetAt(sets, index), *row, *fields, target, class_shape);
    if (placement.object_id) next_id = *placement.object_id;
    if (!placement.shape && placement.x && placement.y) {
      placement.shape = PointOfPlacement(placement, target, class_shape.has_z);
    }
    if (has_shape) row->SetShape(placement.shape.get());
    row->SetId(next_id);
    records->InsertKeepingId(*row);
    next_id = next_id + 1;
  }
  return records;
}

}  // namespace kovu
