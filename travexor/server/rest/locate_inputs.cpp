#include "travexor/server/rest/locate_inputs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/com/error.h"
#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "platform/geometry/geometry.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/network/network_dataset.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/named_set.h"
#include "travexor/server/rest/messages.h"

namespace kovu {
namespace {

/// The vertical system of heights above the WGS 84 ellipsoid, which Z values given with WGS 84 coordinates have.
constexpr int32_t kEllipsoidHeightCode = 115700;

constexpr std::wstring_view kStopsFields[] = {L"ObjectID", L"Shape",      L"SourceID",     L"SourceOID",
                                              L"PosAlong", L"SideOfEdge", L"CurbApproach", L"Status",
                                              L"SnapX",    L"SnapY",      L"SnapZ",        L"DistanceToNetworkInMeters",
                                              L"BuildTime"};

bool IsObjectIdName(std::wstring_view name) {
  return EqualsNoCase(name, L"ObjectID") || EqualsNoCase(name, L"OID") || EqualsNoCase(name, L"FID");
}

/// The type word that the JSON of a record set would give a field of these values.
std::wstring_view FieldTypeOfValue(std::wstring_view name, const Json& value) {
  if (IsObjectIdName(name)) return L"OID";
  if (value.IsInteger()) return L"Integer";
  if (value.IsNumber()) return L"Double";
  if (value.IsBool()) return L"SmallInteger";
  return L"String";
}

std::wstring_view GeometryTypeOfShape(const Json& geometry) {
  if (geometry.Has(L"x")) return L"Point";
  if (geometry.Has(L"points")) return L"Multipoint";
  if (geometry.Has(L"paths") || geometry.Has(L"curvePaths")) return L"Polyline";
  if (geometry.Has(L"rings") || geometry.Has(L"curveRings")) return L"Polygon";
  return {};
}

/// A feature set as clients write it often lacks "fields" and "geometryType"; they follow from its features.
Json CompletedFeatureSet(Json features) {
  Json list = features[L"features"];
  // Only a whole number above 0 is an object ID, as in the inputs of a solve; a client's null, text, fraction or number
  // not above 0 for a row not yet stored is none, and the row takes one of its own.
  if (list.IsArray()) {
    Json kept = Json::Array();
    for (Json feature : list.items()) {
      if (feature[L"attributes"].IsObject()) {
        Json attributes = feature[L"attributes"];
        for (const auto& [name, value] : feature[L"attributes"].members()) {
          if (IsObjectIdName(name) && !(value.IsInteger() && value.AsInt64() > 0)) attributes.Remove(name);
        }
        feature.Set(L"attributes", std::move(attributes));
      }
      kept.Add(std::move(feature));
    }
    list = kept;
    features.Set(L"features", std::move(kept));
  }
  if (!features.Has(L"fields")) {
    Json fields = Json::Array();
    NoCaseSet seen;
    if (list.IsArray()) {
      for (const Json& feature : list.items()) {
        for (const auto& [name, value] : feature[L"attributes"].members()) {
          if (value.IsNull() || !seen.insert(name).second) continue;
          fields.Add(Json::Object().Set(L"name", name).Set(L"type", FieldTypeOfValue(name, value)));
        }
      }
    }
    features.Set(L"fields", std::move(fields));
  }
  if (!features.Has(L"geometryType") && list.IsArray()) {
    for (const Json& feature : list.items()) {
      if (const std::wstring_view type = GeometryTypeOfShape(feature[L"geometry"]); !type.empty()) {
        features.Set(L"geometryType", type);
        break;
      }
    }
  }
  return features;
}

/// Whether a shape gives longitudes and latitudes that no place has, such as a longitude of 500, which a projection
/// would otherwise take round the earth to a place that was never given.
bool LiesOffTheEarth(const Geometry& shape) {
  const Ref<SpatialReference> reference = shape.GetSpatialReference();
  if (!reference || !reference->IsGeographic()) return false;
  const double degrees = reference->RadiansPerUnit() > 0 ? std::numbers::pi / 180 / reference->RadiansPerUnit() : 1;
  return std::ranges::any_of(shape.Vertices(), [&](const Vertex& vertex) {
    return !(std::abs(vertex.x) <= 180 * degrees && std::abs(vertex.y) <= 90 * degrees);
  });
}

/// An input whose shape lies off the earth is kept without it, as is one that cannot be projected, and so is not
/// located.
void LeaveOutShapesOffTheEarth(Table& records) {
  const int shape_field = records.GetFields()->ShapeIndex();
  if (shape_field < 0) return;
  const Ref<Cursor> rows = records.Update();
  for (Ref<Row> row = rows->Next(); row; row = rows->Next()) {
    const Ref<Geometry> shape = row->Shape();
    if (!shape || !LiesOffTheEarth(*shape)) continue;
    row->SetNull(shape_field);
    row->Store();
  }
}

Ref<SpatialReference> CoordinatesReference(bool with_z) {
  Ref<SpatialReference> reference = SpatialReference::Wgs84();
  if (!with_z) return reference;
  try {
    return reference->WithVertical(kEllipsoidHeightCode);
  } catch (const HrException&) {
    return reference;
  }
}

/// The numbers of one point of the coordinate text `text`.
std::vector<double> PointNumbers(std::wstring_view point, std::wstring_view text) {
  std::vector<double> numbers;
  for (const std::wstring& part : Split(point, L',')) {
    if (Trim(part).empty()) continue;
    const std::optional<double> number = ParseDouble(Trim(part));
    if (!number) throw HrException(E_INVALIDARG, Message::InvalidInputCoordinates(text));
    numbers.push_back(*number);
  }
  return numbers;
}

[[noreturn]] void ConflictingType(std::wstring_view name) {
  throw HrException(kConflictingFieldType, Message::ConflictingOutputFieldType(name));
}

void AppendOnce(std::vector<std::wstring>& names, std::wstring_view name) {
  if (std::none_of(names.begin(), names.end(), [&](const std::wstring& kept) { return EqualsNoCase(kept, name); })) {
    names.emplace_back(name);
  }
}

std::wstring Joined(const std::vector<std::wstring>& names) {
  std::wstring text;
  for (const std::wstring& name : names) text += (text.empty() ? L"" : L",") + name;
  return text;
}

}  // namespace

Ref<Table> ParseRestLocateCoordinates(std::wstring_view text) {
  std::vector<std::vector<double>> points;
  for (const std::wstring& point : Split(text, L';')) {
    if (Trim(point).empty()) continue;
    points.push_back(PointNumbers(point, text));
    if (points.back().size() < 2 || points.back().size() > 3) {
      throw HrException(E_INVALIDARG, Message::InvalidInputCoordinates(text));
    }
  }
  const bool with_z = !points.empty() && points.front().size() == 3;
  Field shape{.name = L"Shape", .type = FieldType::kGeometry};
  shape.geometry = {.type = GeometryType::kPoint, .spatial_reference = CoordinatesReference(with_z), .has_z = with_z};
  const Ref<Table> table =
      CreateMemoryWorkspace(L"RecordSet")
          ->CreateTable({.name = L"RecordSet", .fields = {Field{.name = L"ObjectID", .type = FieldType::kOid}, shape}});
  const Ref<Row> buffer = table->CreateRowBuffer();
  int64_t id = 0;
  for (const std::vector<double>& numbers : points) {
    Vertex position{numbers[0], numbers[1]};
    if (with_z && numbers.size() == 3) position.z = numbers[2];
    Ref<Geometry> point = MakePoint(position, shape.geometry.spatial_reference);
    if (with_z) point->SetHasZ(true);
    buffer->Reset();
    buffer->SetId(++id);
    buffer->SetShape(point.get());
    table->InsertKeepingId(*buffer);
  }
  return table;
}

Ref<Table> ReadRestLocateRecordSet(const Json& request, std::wstring_view member) {
  const Json& value = request[member];
  Ref<Table> records;
  if (value.IsString()) {
    records = ParseRestLocateCoordinates(value.AsString());
  } else if (value.IsObject()) {
    records = gp::RecordSetFromJson(CompletedFeatureSet(value));
  }
  if (records) LeaveOutShapesOffTheEarth(*records);
  return records;
}

void MergeInputFieldsIntoClass(Table& target, const Table& inputs) {
  for (const Field& field : *inputs.GetFields()) {
    const int index = target.FindField(field.name);
    if (index < 0) {
      target.AddField(field);
    } else if ((*target.GetFields())[index].type != field.type) {
      ConflictingType(field.name);
    }
  }
}

void BuildSourceFieldMappings(const std::vector<std::wstring>& names, const NetworkDataset& network, Table& target,
                              SourceFieldMappings& mappings) {
  if (names.empty()) return;
  for (const NetworkSource& source : network.schema().sources) {
    Ref<Table> features;
    try {
      features = network.SourceTable(source.id);
    } catch (const HrException&) {
    }
    if (!features)
      throw HrException(kNetworkSourceUnavailable, Format(L"The network source {} cannot be opened.", source.name));
    for (const std::wstring& name : names) {
      const int source_field = features->FindField(name);
      if (source_field < 0) continue;
      const Field& field = (*features->GetFields())[source_field];
      int class_field = target.FindField(name);
      if (class_field < 0) {
        target.AddField(Field{.name = name, .type = field.type, .length = field.length});
        class_field = target.FindField(name);
      } else if ((*target.GetFields())[class_field].type != field.type) {
        ConflictingType(name);
      }
      SourceFieldMappings::Source& entry = mappings.sources[source.id];
      entry.mappings.push_back({name, source_field, class_field});
      entry.subfields += (entry.subfields.empty() ? L"" : L",") + name;
    }
  }
}

void PrepareRestLocateStops(IRZContext& context, std::wstring_view class_name, const Table* inputs,
                            const std::vector<std::wstring>& source_field_names, SourceFieldMappings& mappings) {
  Ref<IUnknown> found;
  Ref<INamedSet> classes;
  if (Failed(context.get_Classes(&classes)) || !classes || Failed(classes->get_ItemByName(class_name, &found))) {
    throw HrException(E_UNEXPECTED);
  }
  const auto target = As<Table>(found);
  if (!target) throw HrException(E_UNEXPECTED);
  Ref<NetworkDataset> network;
  Check(context.get_NetworkDataset(&network));
  if (target->FindField(L"BuildTime") < 0) target->AddField(Field{.name = L"BuildTime", .type = FieldType::kDate});
  if (inputs) MergeInputFieldsIntoClass(*target, *inputs);
  if (network) BuildSourceFieldMappings(source_field_names, *network, *target, mappings);
}

void CopyMappedSourceFields(const SourceFieldMappings& mappings, const NetworkDataset& network, Table& target) {
  if (mappings.sources.empty()) return;
  const int source_id_field = target.FindField(L"SourceID");
  const int source_oid_field = target.FindField(L"SourceOID");
  if (source_id_field < 0 || source_oid_field < 0) return;
  const Ref<Cursor> rows = target.Update();
  for (Ref<Row> row = rows->Next(); row; row = rows->Next()) {
    const auto entry = mappings.sources.find(row->Int(source_id_field, -1));
    if (entry == mappings.sources.end()) continue;
    const Ref<Row> feature = network.SourceTable(entry->first)->FindRow(row->Int64(source_oid_field, -1));
    if (!feature) continue;
    for (const SourceFieldMappings::Mapping& mapping : entry->second.mappings) {
      row->Set(mapping.class_field, feature->Value(mapping.source_field));
    }
    row->Store();
  }
}

std::wstring BuildLocateStopsSubFields(const Table* inputs, const SourceFieldMappings& mappings) {
  std::vector<std::wstring> names(std::begin(kStopsFields), std::end(kStopsFields));
  if (inputs) {
    for (const Field& field : *inputs->GetFields()) AppendOnce(names, field.name);
  }
  for (const auto& [id, source] : mappings.sources) {
    for (const SourceFieldMappings::Mapping& mapping : source.mappings) AppendOnce(names, mapping.name);
  }
  return Joined(names);
}

std::wstring BuildLocateBarrierSubFields() {
  return L"ObjectID,Shape,SourceID,SourceOID,PosAlong,SideOfEdge,CurbApproach,Status,FullEdge,BarrierType";
}

std::wstring BuildLocateLineBarrierSubFields() { return L"ObjectID,Shape,Locations,BarrierType"; }

}  // namespace kovu
