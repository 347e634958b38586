#include "travexor/directions/output/dump/layer_dump.h"

#include "platform/cartography/feature_layer.h"
#include "platform/cartography/layer_package.h"
#include "platform/framework/files.h"
#include "platform/framework/keywords.h"
#include "platform/store/catalog.h"
#include "travexor/directions/output/dump/dump_words.h"

namespace kovu::DirectionsX {
namespace {

constexpr Keyword<std::wstring_view name_record::*> kNameFields[] = {{L"DisplayName", &name_record::display},
                                                                     {L"BaseName", &name_record::base},
                                                                     {L"Name", &name_record::name},
                                                                     {L"VoiceName", &name_record::voice}};

std::vector<Field> DumpFields(const GeometryDef& shape) {
  std::vector<Field> fields{MakeShapeField(shape)};
  const auto add = [&](FieldType type, std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* name : names) fields.push_back({name, type});
  };
  add(FieldType::kInteger, {L"EID", L"SID", L"SOID"});
  add(FieldType::kString, {L"Type", L"DisplayName", L"BaseName", L"Name", L"VoiceName", L"flags"});
  if (shape.type == GeometryType::kPoint) {
    add(FieldType::kInteger, {L"RoadSplit", L"Signpost"});
  } else {
    add(FieldType::kDouble, {L"FromImmediateAzimuth", L"ToImmediateAzimuth", L"FromGeneralizedAzimuth",
                             L"ToGeneralizedAzimuth", L"FromPosition", L"ToPosition"});
  }
  return fields;
}

std::wstring JoinEveryName(const name_list& names, std::wstring_view name_record::*part) {
  std::vector<std::wstring_view> texts;
  for (const name_record& name : names) texts.push_back((name.*part).empty() ? L"{empty}" : name.*part);
  return Join(texts, L" / ");
}

void PutAzimuth(Row& row, std::wstring_view kind, const azimuth_pair& azimuth) {
  if (!azimuth.valid()) return;
  row.Set(Format(L"From{}Azimuth", kind), azimuth.start);
  row.Set(Format(L"To{}Azimuth", kind), azimuth.end);
}

/// The classes of one route. Each is created with its first row.
class DumpRouteClasses {
 public:
  DumpRouteClasses(const DirectionsDumpInput& input, Workspace& workspace, int64_t route_id)
      : input_(input), workspace_(workspace), route_id_(route_id) {}

  void WriteJunction(const junction_element& junction) {
    const Ref<Row> row = NewRow(junctions_, junction, input_.GetDumpJunctionPoint(junction));
    if (junction.road_splt_id != kNoId) row->Set(L"RoadSplit", junction.road_splt_id);
    if (junction.signpost_id != kNoId) row->Set(L"Signpost", junction.signpost_id);
    junctions_.table->Insert(*row);
    for (const adjacency& side : junction.adjacencies) WriteLine(adjacent_edges_, side, side.azimuth, {});
  }

  void WriteEdge(const edge_element& edge) {
    WriteLine(edges_, edge, edge.immedaite_azimuth, edge.generalized_azimuth);
  }

  void AddDumpLayers(carto::GroupLayer& group) const {
    for (const DumpClass* each : {&junctions_, &edges_, &adjacent_edges_}) {
      if (each->table) group.AddMember(*carto::MakeFeatureLayer(*each->table, each->layer_name));
    }
  }

 private:
  struct DumpClass {
    std::wstring_view base_name;
    std::wstring_view layer_name;
    GeometryType type;
    Ref<Table> table;
  };

  Ref<Row> NewRow(DumpClass& target, const auto& element, const Geometry* shape) {
    if (!target.table) {
      target.table = workspace_.CreateTable(
          {Format(L"{}{}", target.base_name, route_id_), DumpFields(input_.ShapeDefinition(target.type))});
    }
    const Ref<Row> row = target.table->CreateRowBuffer();
    row->SetShape(shape);
    row->Set(L"EID", element.eid);
    row->Set(L"SID", element.sid);
    row->Set(L"SOID", element.soid);
    if (const std::wstring_view type = ElementTypeWord(element.type); !type.empty()) row->Set(L"Type", type);
    for (const auto& [field, part] : kNameFields) row->Set(field, JoinEveryName(element.names, part));
    row->Set(L"flags", Join(FlagWords(element.flags), L" | "));
    return row;
  }

  void WriteLine(DumpClass& target, const auto& edge, const azimuth_pair& immediate, const azimuth_pair& generalized) {
    const Ref<Row> row = NewRow(target, edge, input_.GetDumpEdgeGeometry(edge));
    PutAzimuth(*row, L"Immediate", immediate);
    PutAzimuth(*row, L"Generalized", generalized);
    row->Set(L"FromPosition", edge.from_position);
    row->Set(L"ToPosition", edge.to_position);
    target.table->Insert(*row);
  }

  const DirectionsDumpInput& input_;
  Workspace& workspace_;
  int64_t route_id_;
  DumpClass junctions_{L"Junctions", L"Junctions", GeometryType::kPoint};
  DumpClass edges_{L"Edges", L"Edges", GeometryType::kPolyline};
  DumpClass adjacent_edges_{L"AjdacentEdges", L"Adjacent Edges", GeometryType::kPolyline};
};

}  // namespace

LayerDump::LayerDump(const DirectionsDumpInput& input)
    : input_(input), workspace_(CreateMemoryWorkspace()), root_(Make<carto::GroupLayer>()) {}

void LayerDump::DumpRouteFeatureClasses(directions_route& route) {
  DumpRouteClasses classes(input_, *workspace_, route.route_id);
  for (position at = route.first_element(); at; at = at.next()) {
    at.is_edge() ? classes.WriteEdge(at.edge()) : classes.WriteJunction(at.junction());
  }
  const auto group = Make<carto::GroupLayer>(route.name.value_or(L""));
  classes.AddDumpLayers(*group);
  root_->AddMember(*group);
}

void LayerDump::SaveDumpLayerFile(const std::filesystem::path& path) {
  root_->Definition().name = PathText(path.filename());
  carto::WriteLayerPackage({root_}, path);
}

}  // namespace kovu::DirectionsX
