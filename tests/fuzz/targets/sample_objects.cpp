/*
 * Builds one sample project in a temporary folder, on first use, and hands out objects taken from
 * it or made beside it. WriteSampleProject writes the town, builds its network and saves a map
 * before AddAnalysisLayer runs tools on the folder; TheProject keeps the result for the rest of
 * the process. SampleObjects and SampleValueTypes join hand-filled samples with new instances from
 * the module's class table, so a class added to that table is tried without a change here.
 */
#include "tests/fuzz/targets/sample_objects.h"

#include "examples/town/town.h"
#include "platform/cartography/composite_layer.h"
#include "platform/cartography/feature_layer.h"
#include "platform/cartography/map.h"
#include "platform/cartography/network_dataset_layer.h"
#include "platform/com/calls.h"
#include "platform/framework/files.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/property_set.h"
#include "platform/network/network_dataset.h"
#include "platform/network/network_description.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/tools/run_tool.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/module/object_map.h"

namespace kovu::fuzz {
namespace {

// Both tools get just the folder through their environment, not the Map object, so the map must be
// saved before this runs. "Route" links the calls: the first names the layer, the second finds it
// by that name. A failed tool throws with its log, so a half-made project is never handed out.
void AddAnalysisLayer(const std::filesystem::path& folder, const NetworkDataset& network) {
  const auto run = [&](std::wstring_view tool, const std::vector<gp::Argument>& arguments) {
    gp::Environment environment(folder);
    const test::ToolOutcome outcome = test::RunTool(tool, arguments, environment);
    if (!outcome.succeeded) throw std::runtime_error(outcome.Log());
  };
  run(L"MakeRouteAnalysisLayer", {{L"network_data_source", network.CatalogPath()}, {L"layer_name", L"Route"}});
  run(L"AddLocations", {{L"in_network_analysis_layer", L"Route"},
                        {L"sub_layer", L"Stops"},
                        {L"in_table", PathText(folder / "town.lms/Stops")}});
}

Ref<NetworkDataset> WriteSampleProject(const std::filesystem::path& folder) {
  const Ref<Workspace> workspace = CreateWorkspace(PathText(folder / "town.lms"));
  town::WriteTown(*workspace);
  Ref<NetworkDataset> network =
      CreateNetworkDatasetFromTemplate(*workspace->OpenFeatureDataset(L"main"), ReadFile(TRAVEXOR_TOWN_TEMPLATE));
  network->Build();

  const auto map = Make<carto::Map>(folder);
  const auto group = Make<carto::GroupLayer>(L"Group");
  group->AddMember(*carto::MakeFeatureLayer(*workspace->OpenTable(L"Streets")));
  map->Add(*group);
  map->Add(*carto::MakeNetworkDatasetLayer(*network));
  map->Save();
  AddAnalysisLayer(folder, *network);
  return network;
}

// Solves between the stops with IDs 1 and 5, which the town's "Stops" table must therefore hold.
// Check stops on a failed solve, and the returned Ref keeps hold of the context after the local
// Analysis is gone.
Ref<IRZContext> SolvedContext(NetworkDataset& network) {
  test::Analysis route(&network, Create<IRZSolver>(CLSID_RZRouteSolver));
  for (const Row& stop : network.GetWorkspace()->OpenTable(L"Stops")->GetRows({1, 5}))
    route.Add(L"Stops", stop.Shape());
  Check(route.Solve());
  return &route.context();
}

// The order of the members matters: `network` is written into `folder`, so the folder must be
// initialized first, and on destruction the network is let go before the folder.
struct Project {
  TemporaryFolder folder;
  Ref<NetworkDataset> network = WriteSampleProject(folder.path());
};

const Project& TheProject() {
  static const Project project;
  return project;
}

}  // namespace

const std::filesystem::path& SampleProject() { return TheProject().folder.path(); }

std::vector<Ref<Geometry>> SampleShapes() {
  std::vector<Ref<Geometry>> shapes;
  // Each type gives two shapes, a plain copy and then the same shape with Z and M, eight in all.
  // SampleObjects takes the last, so the polygon with Z and M must stay at the end.
  for (const GeometryType type :
       {GeometryType::kPoint, GeometryType::kMultipoint, GeometryType::kPolyline, GeometryType::kPolygon}) {
    const auto shape = Make<Geometry>(type, SpatialReference::Wgs84());
    if (type == GeometryType::kPoint || type == GeometryType::kMultipoint) {
      shape->SetPosition({1, 2});
    } else {
      shape->AddPart(std::vector<Vertex>{{0, 0}, {0, 9}, {9, 9}, {9, 0}});
      // Lies inside the first part and runs the opposite way round, so the polygon has an inner
      // ring as well as an outer one.
      shape->AddPart(std::vector<Vertex>{{1, 1}, {2, 1}, {2, 2}});
    }
    // Must be a copy, since the lines below go on to change `shape` itself.
    shapes.push_back(shape->Copy());
    shape->SetConstantZ(3);
    shape->SetHasM(true);
    shapes.push_back(shape);
  }
  return shapes;
}

std::vector<Ref<IUnknown>> SampleObjects() {
  std::vector<Ref<IUnknown>> objects = {
      SampleShapes().back(), TheProject().network->Describe(), SolvedContext(*TheProject().network),
      PropertySet::Of({{L"a", 1.5}, {L"b", L"text"}, {L"c", SafeArray{VT_I4, {1, 2}}}, {L"d", Bytes{7}}})};
  for (const ClassTable::Row& row : kovuObjectMap.Rows()) {
    const Ref<Object> object = row.create();
    // Guard turns an exception into a failure code, so a class whose new instance fails to save or
    // load is left out and the loop goes on.
    if (Is<IPersistStream>(object) && Succeeded(Guard([&] { LoadObject(SaveObject(object)); })))
      objects.push_back(object);
  }
  return objects;
}

std::vector<Ref<gp::DataType>> SampleValueTypes() {
  // These types are built from other types, so they are filled by hand; the loop adds those that
  // the class table can create without arguments.
  std::vector<Ref<gp::DataType>> types = {
      gp::CompositeType({gp::LongType(), gp::DoubleType(), gp::BooleanType(), gp::DateType(), gp::LinearUnitType()}),
      gp::MultiValueType(gp::StringType()),
      gp::ValueTableType({{L"Source", gp::StringType()}, {L"Part", gp::StringType()}, {L"Value", gp::DoubleType()}})};
  for (const ClassTable::Row& row : kovuObjectMap.Rows()) {
    if (const auto type = As<gp::DataType>(row.create())) types.push_back(type);
  }
  return types;
}

}  // namespace kovu::fuzz
