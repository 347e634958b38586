/*
 * Runs the checks made before a map or layer is shared, and the helper that describes an analysis
 * layer's labels and symbology. Layers go through the layer analyzer, and maps and tool runs go
 * through the registered analyze task. Both write to one shared message list, which Findings()
 * empties into text after each run. What is reported depends on the target and the publish
 * properties, so many tests repeat one subject with a single property changed and expect the
 * findings to appear or vanish.
 */
#include "platform/cartography/network_dataset_layer.h"
#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/geoprocessing/analyzers.h"
#include "platform/geoprocessing/data_values.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/failures.h"
#include "tests/support/streets/streets.h"
#include "travexor/interfaces/class_ids/categories.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/layer_factory.h"
#include "travexor/layer/mapkit_interface.h"
#include "travexor/layer/sharing/publish_settings.h"

namespace kovu {
namespace {

using sharing::TargetKind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Properties = std::initializer_list<PropertySet::Property>;

/// A map with the route layer "Trip.1", which has a stop, on a network that needs no dissolving.
class MapToShare : public ::testing::Test {
 protected:
  // Builds the route layer with three traits that the server check reports: a period in its name,
  // a row in Stops and a hierarchy that is switched off.
  MapToShare() {
    const auto solver = Create<IRZSolver>(CLSID_RZRouteSolver);
    const Ref<IRZContext> pattern = Get(solver, &IRZSolver::CreateContext, town_->Describe(), L"Trip");
    // The first context serves only as a pattern. The one created from it in the town's workspace
    // is the one that the layer shows.
    const auto context = CreateSolverContext(*solver, *town_.workspace(), *pattern, L"Trip");
    const auto network = carto::GetDataConnectionFromDataset(*town_.network());
    trip_ = CreateAnalysisMapLayer(CreateAnalysisLayerDefinition(*context, L"Trip.1", network, *map_), *context, *map_);
    trip_->FindClassTable(L"Stops")->Insert({{L"Shape", town_.Point("AB")}});
    Check(Require<IRZSolverDefinition>(solver)->put_UseHierarchy(false));
    map_->Add(*trip_);
  }

  Ref<carto::Layer> UnbuiltNetworkWithoutModes() {
    // Changes the schema after the network was built and does not build it again, which leaves it
    // unbuilt. With the travel modes gone too, one network gives both findings.
    NetworkSchema schema = town_->schema();
    schema.travel_modes.clear();
    schema.default_travel_mode.clear();
    schema.sources.front().groups = {2};
    town_->UpdateSchema(schema);
    return carto::MakeNetworkDatasetLayer(*town_.network());
  }

  /// Each as "code/level text".
  std::vector<std::wstring> Findings() {
    std::vector<std::wstring> texts;
    // Takes the messages out and leaves the list empty, so the next analysis does not report these
    // again.
    for (const auto& found : std::exchange(results_->items, {}))
      texts.push_back(Format(L"{}/{} {}", found.code, found.level, found.text));
    return texts;
  }

  std::vector<std::wstring> AnalyzeLayer(carto::Layer& layer, TargetKind target, Properties properties) {
    const auto analyzer = Create<gp::ILayerAnalyzer>(CLSID_RZAnalyzer);
    // Target and properties have to be set before Analyze, since they decide what is checked.
    Require<gp::IAnalyzerTarget>(analyzer)->SetTarget(CategoryOf(target));
    Require<gp::IAnalyzerPublishProperties>(analyzer)->SetPublishProperties(PropertySet::Of(properties));
    EXPECT_OK(analyzer->Analyze(&layer, map_, results_));
    return Findings();
  }

  std::vector<std::wstring> AnalyzeTask(IUnknown* subject, Properties properties,
                                        std::vector<Ref<IUnknown>> further = {}) {
    // Takes the first registered task, so the test also depends on its registration in the
    // category.
    const auto task = Create<gp::IAnalyzeTask>(ClassesInCategory(CATID_AnalyzeTask).at(0));
    Require<gp::IAnalyzerTarget>(task)->SetTarget(CATID_AnalyzeTask);
    EXPECT_OK(task->Analyze({map_, subject, nullptr, PropertySet::Of(properties), further, results_}));
    return Findings();
  }

  static Ref<gp::DataElement> Named(std::wstring_view name) {
    const auto value = Make<gp::DataElement>();
    value->SetName(name);
    return value;
  }

  TemporaryFolder folder_;
  // The database is created in folder_, so this member has to be declared after it.
  test::TestNetwork town_ = test::Streets("A---B---C")
                                .Adapt([](NetworkSchema& schema, Workspace&) {
                                  schema.sources.front().edge_connectivity = EdgeConnectivity::kAnyVertex;
                                })
                                .Build(CreateWorkspace(PathText(folder_.path() / "town.lms")));
  Ref<carto::Map> map_ = Make<carto::Map>();
  Ref<AnalysisMapLayer> trip_;
  Ref<carto::AnalyzerMessages> results_ = Make<carto::AnalyzerMessages>();
};

TEST_F(MapToShare, BothAnalyzersReportAnUnbuiltNetworkWithoutTravelModes) {
  EXPECT_THAT(AnalyzeLayer(*carto::MakeNetworkDatasetLayer(*town_.network()), TargetKind::kService,
                           {{L"IsRuntimeByValue", true}}),
              IsEmpty());
  const Ref<carto::Layer> streets = UnbuiltNetworkWithoutModes();
  EXPECT_THAT(AnalyzeLayer(*streets, TargetKind::kRuntimeContent, {{L"IsBasemap", true}}),
              ElementsAre(L"24015/0 The network dataset is unbuilt.",
                          L"24146/1 The network dataset does not have any travel modes defined."));
  // The same layer and target as above: the added sharing operation alone silences both findings.
  EXPECT_THAT(AnalyzeLayer(*streets, TargetKind::kRuntimeContent, {{L"IsBasemap", true}, {L"SharingOperation", 19}}),
              IsEmpty());
  EXPECT_THAT(AnalyzeLayer(*streets, TargetKind::kNotAnalyzed, {{L"IsRuntimeByValue", true}}), IsEmpty());

  // The network layer sits inside a group of the map and is also passed on its own, yet each
  // finding comes once. The task reports both at level 4, whereas the layer analyzer gave 0 and 1.
  const auto group = Make<carto::GroupLayer>(L"Base");
  group->AddMember(*streets);
  map_->Add(*group);
  EXPECT_THAT(AnalyzeTask(map_, {{L"Package", true}}, {streets}),
              ElementsAre(L"24015/4 The network dataset is unbuilt.",
                          L"24146/4 The network dataset does not have any travel modes defined."));
}

TEST_F(MapToShare, ALayerForTheServerShouldBeEmptyQuickAndPlainlyNamed) {
  const auto manifest = [](const wchar_t* extension) {
    return Make<StringArray>(std::vector<std::wstring>{extension});
  };
  EXPECT_THAT(AnalyzeLayer(*trip_, TargetKind::kService, {{L"Manifest", manifest(L"RZServer")}}),
              ElementsAre(L"409/0 The layer name has invalid characters.", L"10051/1 The class [Stops] is not empty.",
                          L"10052/1 Hierarchy is not enabled."));
  // The extension's name is compared with case, so this spelling does not ask for the server
  // checks.
  EXPECT_THAT(AnalyzeLayer(*trip_, TargetKind::kService, {{L"Manifest", manifest(L"rzserver")}}), IsEmpty());
}

TEST_F(MapToShare, AWebToolCannotTakeAnAnalysisLayerAServiceOrABarePath) {
  const auto run = Make<gp::ToolResult>();
  // The argument is matched to the map's layer "Trip.1" without regard to case.
  run->arguments = {{L"in_layer", Named(L"trip.1")}};
  run->map = map_;
  EXPECT_THAT(AnalyzeTask(run, {}),
              ElementsAre(L"400/0 A network analysis layer is not a supported data type for a web tool."));
  EXPECT_THAT(AnalyzeTask(run, {{L"Package", true}}), IsEmpty());

  // A network service, the catalog path of an existing network and a path that leads nowhere. The
  // last one gives no finding.
  const std::vector<Ref<IUnknown>> paths{Named(L"https://example.com/route"), Named(town_->CatalogPath()),
                                         Named(L"gone.lms/ND")};
  EXPECT_THAT(AnalyzeTask(map_, {{L"Package", true}}, paths), IsEmpty());
  // With the analysis layer gone from the map, the findings come from the paths alone.
  map_->Remove(L"Trip.1");
  EXPECT_THAT(
      AnalyzeTask(map_, {}, paths),
      ElementsAre(L"305/0 The network analysis layer is referencing a network service [https://example.com/route].",
                  L"24063/4 The network dataset [Streets_ND] is referenced with a catalog path."));
}

TEST_F(MapToShare, TheCartographyHelperDescribesLabelsAndSymbology) {
  const auto helper = Create<IRZMapkitHelper>(CLSID_RZMapkitHelper);
  using enum ClassKind;
  // An unknown kind gives an empty name in its place, so the names still line up with the kinds
  // asked for.
  EXPECT_THAT(Get(helper, &IRZMapkitHelper::get_ClassNames, ClassKindList{kStops, ClassKind{99}, kFleetRoutes}),
              ElementsAre(L"Stops", L"", L"Routes"));
  const SequenceLabelInfo labels = Get(helper, &IRZMapkitHelper::GetRoutingKindClassInfo, trip_);
  EXPECT_THAT(labels.kinds, ElementsAre(kStops));
  EXPECT_EQ(labels.merged.at(0).classes.at(0).name, L"Sequence");

  ColorScheme scheme = Get(helper, &IRZMapkitHelper::GetClassTypeInfo, SolverKind::kRoute).scheme;
  const ClassKindList kinds{kStops, kRoutes};
  const ClassSymbology by_route =
      Get(helper, &IRZMapkitHelper::GetClassTypeSymbology, SolverKind::kRoute, scheme, std::nullopt, kinds);
  // The classified kinds come in an order of their own, with routes before the stops that take
  // their colors. The renderings are passed on below beside the list of kinds and so follow that
  // list, which makes entry 1 the routes.
  EXPECT_THAT(by_route.classified, ElementsAre(kRoutes, kStops));
  EXPECT_EQ(by_route.renderings.at(1).transparency, 40);
  const std::vector renderers{by_route.renderings[0].renderer, by_route.renderings[1].renderer};
  std::vector<carto::Renderer> updated;
  // A route analysis has no classes by break, so that mode answers S_FALSE, while the mode by
  // route answers S_OK.
  for (const auto& [mode, code] : {std::pair{SymbologyMode::kByBreak, S_FALSE}, {SymbologyMode::kByRoute, S_OK}}) {
    EXPECT_EQ(helper->GetClassTypeSymbologyForContext(SolverKind::kRoute, &trip_->Context(), mode, kinds, renderers,
                                                      &updated),
              code);
  }
  EXPECT_TRUE(Get(helper, &IRZMapkitHelper::GetDataSourceTravelMode, trip_, false).mode);
}

}  // namespace
}  // namespace kovu
