#include "travexor/snap/snap_output.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "platform/framework/text.h"
#include "platform/network/output_table.h"
#include "platform/store/edit_scope.h"
#include "travexor/base/messages.h"
#include "travexor/context/output_place.h"

namespace kovu::snap {
namespace {

/// The split policy that scales a value by the share of the feature a piece covers.
constexpr int32_t kGeometryRatioSplit = 1;

struct OutputField {
  Field field;
  int position = -1;
};

/// The fields of a new class as they are added, each with its position; a field whose name is taken is left out.
class OutputSchema {
 public:
  int Add(Field field) {
    for (const Field& present : fields_) {
      if (EqualsNoCase(present.name, field.name)) return -1;
    }
    fields_.push_back(std::move(field));
    return static_cast<int>(fields_.size()) - 1;
  }
  const std::vector<Field>& fields() const { return fields_; }

 private:
  std::vector<Field> fields_;
};

Field Plain(std::wstring name, FieldType type) { return Field{.name = std::move(name), .type = type}; }

Field ShapeOf(GeometryType type, const Ref<SpatialReference>& reference) {
  return MakeShapeField(GeometryDef{.type = type, .spatial_reference = reference});
}

/// Writes the class at the path with `fill`, once its parent and name are found good (RequireOutputPlace); it replaces
/// a table that is there (WriteOutputTable). `fill` is given the fields that the class was made with (OutputFieldsAt).
void WriteSnapToRoadsOutputClass(std::wstring_view path, const OutputSchema& schema,
                                 const std::function<void(Table&, const std::vector<Field>&)>& fill) {
  if (path.empty()) throw HrException(E_INVALIDARG, Message::InvalidArgument);
  RequireOutputPlace(path);
  const std::vector<Field> fields = OutputFieldsAt(path, schema.fields());
  WriteOutputTable(path, TableDefinition{.fields = fields}, [&](Table& output) { fill(output, fields); });
}

/// Writes one row of the output for each of `items`, all in one transaction: committing each on its own takes minutes
/// for a long track. `fill` is given each item, the cleared row and a setter that passes over a field left out (-1); a
/// row that `fill` gives an ID keeps it.
template <class Items, class Fill>
void WriteRows(std::wstring_view path, const OutputSchema& schema, const Items& items, Fill fill) {
  WriteSnapToRoadsOutputClass(path, schema, [&](Table& output, const std::vector<Field>& fields) {
    WriteBatch batch(output);
    const Ref<Row> buffer = output.CreateRowBuffer();
    const auto set = [&](int field, Variant value) {
      if (field >= 0) buffer->Set(fields[static_cast<size_t>(field)].name, std::move(value));
    };
    for (const auto& item : items) {
      buffer->Reset();
      fill(item, *buffer, set);
      if (buffer->Id() >= 0) {
        output.InsertKeepingId(*buffer);
      } else {
        output.Insert(*buffer);
      }
    }
    batch.Finish();
  });
}

/// Whether every point has an object ID of its own, which its snapped point can then keep. Rows of several loads of
/// one table share theirs, and rows of a table without IDs have none.
bool HaveTheirOwnIds(const std::vector<SnappedPointResult>& results) {
  std::unordered_set<int64_t> seen;
  for (const SnappedPointResult& result : results) {
    if (result.point_oid < 0 || !seen.insert(result.point_oid).second) return false;
  }
  return true;
}

Variant Scaled(const Variant& value, double share) {
  switch (value.Type()) {
    case VT_EMPTY:
    case VT_NULL:
      return value;
    case VT_I2:
      return Variant(static_cast<int16_t>(value.ToInt32() * share + 0.5));
    case VT_I4:
      return Variant(static_cast<int32_t>(value.ToInt32() * share + 0.5));
    case VT_I8:
      return Variant(static_cast<int64_t>(static_cast<double>(value.ToInt64()) * share + 0.5));
    case VT_R4:
      return Variant(static_cast<float>(value.ToDouble() * share));
    case VT_R8:
      return Variant(value.ToDouble() * share);
    default:
      throw HrException(E_FAIL);
  }
}

const std::vector<Variant>& ValuesOf(const FeatureValues& values, int32_t sid, int32_t oid) {
  const auto source = values.find(sid);
  if (source == values.end()) throw HrException(E_UNEXPECTED);
  const auto feature = source->second.find(oid);
  if (feature == source->second.end()) throw HrException(E_UNEXPECTED);
  return feature->second;
}

Ref<Geometry> BuildLinePieceShape(SnapToRoadsResultBuilder& builder, const MatchedLinePiece& piece,
                                  const Ref<SpatialReference>& reference) {
  const auto source = builder.line_shapes.find(piece.sid);
  if (source == builder.line_shapes.end()) throw HrException(E_UNEXPECTED);
  const auto feature = source->second.find(piece.oid);
  if (feature == source->second.end()) throw HrException(E_UNEXPECTED);
  const Ref<Geometry>& stored = feature->second;
  Ref<Geometry> shape = piece.from_position == 0.0 && piece.to_position == 1.0
                            ? stored->Copy()
                            : stored->SubCurve(piece.from_position, piece.to_position);
  if (reference) shape->Project(reference);
  return shape;
}

/// Where the fields of the snapped points lie in their class; -1 for a field left out.
struct PointFields {
  int confidence = -1;
  int source_id = -1;
  int source_oid = -1;
  int position = -1;
  int side = -1;
  int line_id = -1;
  /// The input's fields by name, so that rows of every load find their places.
  std::vector<std::pair<std::wstring, int>> inputs;
  std::vector<int> properties;
  /// What a property of a point matched to no road holds.
  std::vector<Variant> defaults;
};

PointFields AddPointFields(const SnapToRoadsResultBuilder& builder, const Ref<SpatialReference>& reference,
                           OutputSchema& schema) {
  PointFields at;
  schema.Add(MakeIdField());
  schema.Add(ShapeOf(GeometryType::kPoint, reference));
  at.confidence = schema.Add(Plain(L"Confidence", FieldType::kDouble));
  if (builder.return_location_fields) {
    at.source_id = schema.Add(Plain(L"SourceID", FieldType::kInteger));
    at.source_oid = schema.Add(Plain(L"SourceOID", FieldType::kInteger));
    at.position = schema.Add(Plain(L"PosAlong", FieldType::kDouble));
    at.side = schema.Add(Plain(L"SideOfEdge", FieldType::kInteger));
  }
  if (!builder.line_pieces.empty()) at.line_id = schema.Add(Plain(L"LineID", FieldType::kInteger));
  // A class holds one ID and one shape.
  if (const Ref<Fields>& fields = builder.points.fields()) {
    for (const Field& field : *fields) {
      if (field.type == FieldType::kOid || field.type == FieldType::kGeometry) continue;
      Field copy = field;
      copy.required = false;
      at.inputs.emplace_back(field.name, schema.Add(std::move(copy)));
    }
  }
  for (const ResolvedRoadProperty& property : builder.point_properties) {
    const int added = schema.Add(property.output_field);
    at.properties.push_back(added);
    at.defaults.push_back(added >= 0 && !property.output_field.nullable ? property.output_field.default_value
                                                                        : Variant::Null());
  }
  return at;
}

/// Where the point was snapped to, or where it was given when it was not.
Ref<Geometry> SnappedPointShape(const SnapToRoadsResultBuilder& builder, const SnappedPointResult& result,
                                const GPSPointRow& row, const Ref<SpatialReference>& reference) {
  const CandidateLocation& location = result.location;
  Ref<Geometry> shape = result.confidence > 0 ? MakePoint({location.x, location.y}, builder.network_reference)
                        : row.point           ? row.point->Copy()
                                              : Make<Geometry>(GeometryType::kPoint, reference);
  if (reference) shape->Project(reference);
  return shape;
}

template <class Set>
void SetInputValues(const SnapToRoadsResultBuilder& builder, const PointFields& at, const GPSPointRow& row,
                    const Set& set) {
  const Fields& row_fields = *builder.points.PositionsOf(row).fields;
  for (const auto& [name, field] : at.inputs) {
    if (field < 0) continue;
    const int from = row_fields.Find(name);
    if (from >= 0 && static_cast<size_t>(from) < row.values.size()) set(field, row.values[static_cast<size_t>(from)]);
  }
}

/// The values of the road's properties where the point was matched, and their defaults where it was not.
template <class Set>
void SetPropertyValues(const SnapToRoadsResultBuilder& builder, const PointFields& at, const SnappedPointResult& result,
                       const Set& set) {
  if (builder.point_properties.empty()) return;
  if (!result.matched) {
    for (size_t p = 0; p < at.properties.size(); ++p) set(at.properties[p], at.defaults[p]);
    return;
  }
  const CandidateLocation& location = result.location;
  const FeatureValues& values = result.travels_along ? builder.point_values_along : builder.point_values_against;
  const std::vector<Variant>& feature = ValuesOf(values, location.sid, location.oid);
  for (size_t p = 0; p < at.properties.size(); ++p) set(at.properties[p], feature[p]);
}

}  // namespace

void WriteSnappedPoints(const SnapToRoadsResultBuilder& builder, std::wstring_view path,
                        const Ref<SpatialReference>& reference) {
  if (builder.points.size() != builder.point_results.size()) throw HrException(E_UNEXPECTED);
  OutputSchema schema;
  const PointFields at = AddPointFields(builder, reference, schema);
  // The points come in the order of their times; each keeps the ID of its input row where it can, so that the two join.
  const bool keep_ids = HaveTheirOwnIds(builder.point_results);
  WriteRows(path, schema, builder.point_results, [&](const SnappedPointResult& result, Row& buffer, const auto& set) {
    if (result.row >= builder.points.size()) throw HrException(E_UNEXPECTED);
    const GPSPointRow& row = builder.points.rows()[result.row];
    if (keep_ids) buffer.SetId(result.point_oid);
    const CandidateLocation& location = result.location;
    set(at.source_id, Variant(location.sid));
    set(at.source_oid, Variant(location.oid));
    set(at.position, Variant(location.position_along_feature));
    set(at.side, Variant(location.side_of_edge));
    buffer.SetShape(SnappedPointShape(builder, result, row, reference).get());
    const bool has_line = result.confidence > 0 && result.line_index;
    set(at.line_id, has_line ? Variant(static_cast<int64_t>(*result.line_index + 1)) : Variant::Null());
    SetInputValues(builder, at, row, set);
    SetPropertyValues(builder, at, result, set);
    set(at.confidence, Variant(result.confidence));
  });
}

void WriteSnappedLines(SnapToRoadsResultBuilder& builder, std::wstring_view path,
                       const Ref<SpatialReference>& reference) {
  OutputSchema schema;
  schema.Add(MakeIdField());
  schema.Add(ShapeOf(GeometryType::kPolyline, reference));
  int source_id = -1, source_oid = -1, from_position = -1, to_position = -1;
  if (builder.return_location_fields) {
    source_id = schema.Add(Plain(L"SourceID", FieldType::kString));
    source_oid = schema.Add(Plain(L"SourceOID", FieldType::kInteger));
    from_position = schema.Add(Plain(L"FromPosition", FieldType::kDouble));
    to_position = schema.Add(Plain(L"ToPosition", FieldType::kDouble));
  }
  std::vector<int> property_positions;
  for (const ResolvedRoadProperty& property : builder.line_properties) {
    property_positions.push_back(schema.Add(property.output_field));
  }

  WriteRows(path, schema, builder.line_pieces, [&](const MatchedLinePiece& piece, Row& buffer, const auto& set) {
    set(source_id, Variant(std::to_wstring(piece.sid)));
    set(source_oid, Variant(piece.oid));
    set(from_position, Variant(piece.from_position));
    set(to_position, Variant(piece.to_position));
    if (!builder.line_properties.empty()) {
      const FeatureValues& values = piece.RunsAlong() ? builder.line_values_along : builder.line_values_against;
      const std::vector<Variant>& feature = ValuesOf(values, piece.sid, piece.oid);
      const double share = std::abs(piece.to_position - piece.from_position);
      for (size_t p = 0; p < property_positions.size(); ++p) {
        if (property_positions[p] < 0) continue;
        const Field& field = schema.fields()[static_cast<size_t>(property_positions[p])];
        const int32_t policy = field.domain ? field.domain->Info().split_policy : 2;
        set(property_positions[p],
            policy == kGeometryRatioSplit && share < 1.0 ? Scaled(feature[p], share) : feature[p]);
      }
    }
    buffer.SetShape(BuildLinePieceShape(builder, piece, reference).get());
  });
}

}  // namespace kovu::snap
