/*
 * Checks a network's schema against the tables of a workspace before anything is built from it.
 * Reading a template looks up the field names of its tables, then opens the edge and junction
 * sources to test their shape types and coordinate systems. The class for system junctions takes
 * its coordinate system from the same comparison, so it throws on the same conflict.
 */
#include "platform/network/builder/source_classes.h"

#include "platform/framework/text.h"
#include "platform/network/template/network_template.h"

namespace kovu::network_builder {
namespace {

// An empty optional means that there is no such table, which the template reader can tell from a
// table without fields.
std::optional<std::vector<std::wstring>> FieldNamesOf(Workspace& workspace, std::wstring_view table_name) {
  const Ref<Table> table = workspace.FindTable(table_name);
  if (!table) return std::nullopt;
  std::vector<std::wstring> names;
  for (const Field& field : *table->GetFields()) names.push_back(field.name);
  return names;
}

void RequireShapes(const Table& table, GeometryType type, std::wstring_view kind) {
  if (table.IsFeatureClass() && table.ShapeType() == type) return;
  throw HrException(E_INVALIDARG, Format(L"The source \"{}\" must be a {} feature class.", table.Name(), kind));
}

}  // namespace

NetworkSchema ReadTemplateFor(Workspace& workspace, std::string_view xml) {
  NetworkSchema schema =
      ReadNetworkTemplate(xml, [&](std::wstring_view table) { return FieldNamesOf(workspace, table); });
  for (const NetworkSource& source : schema.sources) {
    if (source.type == NetworkSourceType::kEdgeFeature) {
      RequireShapes(*workspace.OpenTable(source.name), GeometryType::kPolyline, L"line");
    } else if (source.type == NetworkSourceType::kJunctionFeature) {
      RequireShapes(*workspace.OpenTable(source.name), GeometryType::kPoint, L"point");
    }
  }
  // Called only for its exception; the result is not needed here.
  SharedSpatialReference(workspace, schema);
  return schema;
}

Ref<SpatialReference> SharedSpatialReference(Workspace& workspace, const NetworkSchema& schema) {
  Ref<SpatialReference> first;
  Ref<Table> known;
  for (const NetworkSource& source : schema.sources) {
    if (source.type != NetworkSourceType::kEdgeFeature && source.type != NetworkSourceType::kJunctionFeature) continue;
    const Ref<Table> table = workspace.OpenTable(source.name);
    const Ref<SpatialReference> reference = table->GetSpatialReference();
    if (!first) first = reference;
    // An unknown system conflicts with nothing. The others are compared with the first known one,
    // so sources that are unknown, A and B fail at B, and the message names A's and B's tables.
    if (reference->IsUnknown()) continue;
    if (!known) known = table;
    if (reference->Equals(*known->GetSpatialReference())) continue;
    throw HrException(E_INVALIDARG,
                      Format(L"The sources \"{}\" and \"{}\" have different coordinate systems. Project one of them.",
                             known->Name(), table->Name()));
  }
  // Without edge or junction sources there is no reference to return, and callers get an unknown
  // one rather than null.
  return first ? first : SpatialReference::Unknown();
}

void CreateSystemJunctionClass(const FeatureDataset& feature_dataset, const NetworkSchema& schema) {
  GeometryDef geometry;
  geometry.type = GeometryType::kPoint;
  geometry.has_z = schema.elevation_model == ElevationModel::kZCoordinates;
  geometry.spatial_reference = SharedSpatialReference(*feature_dataset.GetWorkspace(), schema);
  feature_dataset.CreateTable(
      {.name = schema.SystemJunctionName(), .fields = {MakeIdField(), MakeShapeField(geometry)}});
}

}  // namespace kovu::network_builder
