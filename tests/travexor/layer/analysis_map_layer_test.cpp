/*
 * Tests that a network analysis layer in a map keeps its rows, settings and drawing when its
 * project is reopened, moved, packaged, exported or damaged. The fixture builds a small street
 * network on disk inside a temporary project, and MakeLayer adds a layer called Trips to its map.
 * Tests then work through With, which opens the map afresh, runs one step and saves, so a later
 * step sees only what was stored. Content, Settings and RouteLengths turn a layer into plain
 * values that can be compared between steps. The parameterized tests at the end repeat the
 * settings checks for several solver classes.
 */
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/interfaces/class_ids/solvers.h"

#include "platform/cartography/definition_json.h"
#include "platform/cartography/layer_file.h"
#include "platform/cartography/layer_package.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/gzip.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/xml_serialize.h"
#include "tests/support/basics/failures.h"
#include "tests/support/program/program.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/solving/unusual_settings.h"
#include "tests/support/streets/streets.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/context_source.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/layer/analysis_package.h"
#include "travexor/layer/document/layer.h"
#include "travexor/layer/layer_factory.h"
#include "travexor/layer/scratch_workspace.h"
#include "travexor/layer/sublayers.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

Ref<IRZSolver> SolverOf(AnalysisMapLayer& layer) { return Get(layer.Context(), &IRZContext::get_Solver); }

// Solves in the layer's own context, so the result rows land in the tables that FindClassTable and
// Content read afterwards.
void Solve(AnalysisMapLayer& layer) {
  Get(SolverOf(layer), &IRZSolver::Solve, &layer.Context(), Make<Messages>(), nullptr);
}

/// The rows of every sublayer, and how it is drawn.
std::wstring Content(AnalysisMapLayer& layer) {
  std::wstring text;
  for (const Ref<carto::Layer>& sublayer : layer.Layers()) {
    text += sublayer->Name() + carto::RendererToJson(sublayer->Definition().renderer).ToString();
    for (const Row& row : Require<carto::TableView>(sublayer)->GetTable().Search()) {
      // A value without text still adds its comma, so an empty column cannot be mistaken for a
      // missing one.
      for (const Variant& value : row.Values()) text += value.TryString().value_or(L"") + L",";
      // A shape is represented by its left edge and its length. Rows without a shape, as in a
      // plain table, add only their values.
      if (row.Shape()) text += Format(L"{} {}\n", row.Shape()->Bounds().xmin, row.Shape()->Length());
    }
  }
  return text;
}

// Joins three separately kept kinds of setting: the solver's own, the context's rules for
// locating, and the agents, each agent as XML. A difference in one of them makes the texts
// unequal.
std::wstring Settings(AnalysisMapLayer& layer) {
  std::wstring text = ToJson(SolverOf(layer)).ToString();
  text += Get(Require<IRZContextImpl>(&layer.Context()), &IRZContextImpl::GetLocateSettingsJSON, false).ToString();
  for (const auto& [name, agent] : MembersOf<IXMLSerialize>(Get(layer.Context(), &IRZContext::get_Agents))) {
    text += ObjectToXml(agent).ToString();
  }
  return text;
}

// Lengths are rounded so that they compare exactly with whole numbers. The map orders routes by
// name, which is the order ElementsAre expects, and a repeated name would keep only its last
// length.
std::map<std::wstring, double> RouteLengths(AnalysisMapLayer& layer) {
  std::map<std::wstring, double> lengths;
  for (const Row& row : layer.FindClassTable(L"Routes")->Search()) {
    lengths[row.Value(L"Name").ToString()] = std::round(row.Shape()->Length());
  }
  return lengths;
}

/// A project with its network inside it. Nothing stays open between the steps of a test, as between two commands.
class AnalysisLayers : public ::testing::Test {
 protected:
  AnalysisLayers() {
    create_directory(project_);
    // The nine minutes on BD make the direct way slow. From AB to DE the default solve therefore
    // goes round by C and E, 300 long, while a solve by distance takes BD and is 200 long. Tests
    // tell the two settings apart by these lengths.
    const test::TestNetwork town = test::Streets(R"(
        A---B---C
            |   |
            D---E)")
                                       .Minutes("BD", 9)
                                       .Build(CreateWorkspace(PathText(project_ / "town.lms")));
    // The points are kept because the network object goes out of scope with the constructor, while
    // stops are added much later.
    for (const char* street : {"AB", "BC", "BD", "DE"}) points_[street] = town.Point(street);
  }

  /// Runs a step on the layer and saves the map.
  void With(const std::function<void(AnalysisMapLayer&)>& step) {
    // The map is read from project_ at the time of the call, so a test that moves the project must
    // also update that path.
    const auto map = Make<carto::Map>(project_);
    step(*Require<AnalysisMapLayer>(map->GetLayer(L"Trips")));
    // A failed ASSERT inside a step returns from the step alone, so the map is still saved. An
    // exception skips the save.
    map->Save();
  }

  // Builds the layer in the order its parts depend on each other: the network's description gives
  // a pattern context, the pattern gives the context in the scratch workspace, and that context
  // gives both the definition and the layer. The map is saved here, since With looks the layer up
  // in the stored map.
  void MakeLayer(const Guid& solver_class) {
    gp::Environment environment(project_);
    const Ref<NetworkDataset> network = OpenNetworkDataset(PathText(project_ / "town.lms/main/Streets_ND"));
    const auto solver = Create<IRZSolver>(solver_class);
    const Ref<IRZContext> pattern = Get(solver, &IRZSolver::CreateContext, network->Describe(), L"Trips");
    const auto context = CreateSolverContext(*solver, *GetScratchWorkspace(environment, nullptr), *pattern, L"Trips");
    carto::Map& map = environment.GetMap();
    const auto definition =
        CreateAnalysisLayerDefinition(*context, L"Trips", carto::GetDataConnectionFromDataset(*network), map);
    map.Add(*CreateAnalysisMapLayer(definition, *context, map));
    map.Save();
  }

  // Stops sharing a RouteName make up one route, visited by Sequence. Counting starts again at 1
  // on each call, so {"AB", "DE"} gives stops 1 and 2. An unknown street throws from at() instead
  // of inserting an empty shape.
  void AddRoute(AnalysisMapLayer& layer, const wchar_t* name, std::initializer_list<const char*> streets) {
    int32_t sequence = 0;
    for (const char* street : streets) {
      layer.FindClassTable(L"Stops")->Insert(
          {{L"Shape", points_.at(street)}, {L"RouteName", name}, {L"Sequence", ++sequence}});
    }
  }

  void MakeSolvedRoute() {
    MakeLayer(CLSID_RZRouteSolver);
    With([&](AnalysisMapLayer& layer) { AddRoute(layer, L"Van", {"AB", "DE"}), Solve(layer); });
  }

  // Must stay declared before project_, whose initializer uses its path.
  TemporaryFolder folder_;
  fs::path project_ = folder_.path() / "project";
  std::map<std::string, Ref<Geometry>> points_;
};

TEST_F(AnalysisLayers, ReopenAsTheyWereAndSolveAgainAfterTheProjectHasMoved) {
  MakeSolvedRoute();
  std::wstring content, settings;
  With([&](AnalysisMapLayer& layer) {
    EXPECT_THAT(RouteLengths(layer), ElementsAre(Pair(L"Van", 300)));
    // Taken before the changes so that the test can prove below that they had an effect.
    const std::wstring defaults = Settings(layer);
    ASSERT_OK(Require<IRZSolverDefinition>(SolverOf(layer))->put_ImpedanceAttributeName(L"Meters"));
    ASSERT_OK(Require<IRZRouteSolver>(SolverOf(layer))->put_PreserveLastStop(false));
    Json locate = Get(Require<IRZContextImpl>(&layer.Context()), &IRZContextImpl::GetLocateSettingsJSON, false);
    locate.Member(L"default").Set(L"tolerance", 70);
    // A copy of the defaults, taken after their tolerance became 70. Setting 5 on it gives
    // barriers an override that differs in tolerance alone, and leaves the default at 70.
    Json own = locate[L"default"];
    locate.Member(L"overrides").Set(L"barriers", own.Set(L"tolerance", 5));
    ASSERT_OK(Require<IRZContextImpl>(&layer.Context())->PutLocateSettingsJSON(locate, false));
    ASSERT_NE(Get(layer.Context(), &IRZContext::get_ClassLocators), nullptr);
    // Brings the context in line with the changed solver without solving. The stored route is
    // still the old one of length 300 when the content is recorded.
    ASSERT_OK(SolverOf(layer)->UpdateContext(&layer.Context(), layer.GetNetworkElement(), nullptr));
    content = Content(layer);
    settings = Settings(layer);
    // Without this, the comparison after the move would also pass if the changes had never been
    // applied and both sides held defaults.
    EXPECT_NE(settings, defaults);
  });

  // The rename comes between two steps, when no map is open. Paths stored in the project now point
  // to a folder that no longer exists, unless they are resolved from the project's new place.
  fs::rename(project_, folder_.path() / "moved");
  project_ = folder_.path() / "moved";
  With([&](AnalysisMapLayer& layer) {
    EXPECT_EQ(layer.Kind(), SolverKind::kRoute);
    EXPECT_EQ(Content(layer), content);
    EXPECT_EQ(Settings(layer), settings);
    // The reopened solver must use Meters, not merely report it: the route now takes BD, 50 + 100
    // + 50 = 200 instead of 300.
    Solve(layer);
    EXPECT_THAT(RouteLengths(layer), ElementsAre(Pair(L"Van", 200)));
  });
}

TEST_F(AnalysisLayers, AreExportedAndDrawnByTheProgram) {
  MakeSolvedRoute();
  const auto run = [&](std::vector<std::string> words) { return test::RunningProgram(project_, words).Wait(); };
  // The lower-case path checks that layer and sublayer names are matched without regard to case.
  EXPECT_THAT(run({"export", "trips/routes"}).out, ::testing::ContainsRegex("^ObjectID,Name,.*\n1,Van,"));
  EXPECT_EQ(run({"export", "Trips/Stops", "stops.geojson"}).status, 0);
  // One feature for each of the two stops of Van.
  EXPECT_EQ(Json::ParseUtf8(ReadFile(project_ / "stops.geojson"))[L"features"].size(), 2u);
  EXPECT_THAT(run({"export", "Trips"}).err, HasSubstr("\"Trips/Point Barriers\""));
  EXPECT_EQ(run({"export", "Trips/Direction Points"}).status, 2);
  EXPECT_EQ(run({"draw", "Trips", "trips.pdf"}).status, 2);

  EXPECT_EQ(run({"draw", "Trips", "with.svg"}).status, 0);
  // The network goes but the analysis stays, so the layer can still be drawn, with a message and
  // without streets. The second picture must come out smaller than the first.
  remove_all(project_ / "town.lms");
  EXPECT_THAT(run({"draw", "Trips", "without.svg"}).err, HasSubstr("no streets are drawn"));
  EXPECT_GT(file_size(project_ / "with.svg"), file_size(project_ / "without.svg"));
}

TEST_F(AnalysisLayers, KeepTheColorsOfRoutesOverASecondSolve) {
  MakeLayer(CLSID_RZRouteSolver);
  With([&](AnalysisMapLayer& layer) {
    SetAnalysisLayerColorScheme(layer, {SymbologyMode::kByRoute});
    AddRoute(layer, L"Van", {"AB", "BC"});
    AddRoute(layer, L"Truck", {"BD", "DE"});
    Solve(layer);
  });
  With([&](AnalysisMapLayer& layer) {
    // Van loses its stops before the second solve, so neither its route nor its color class may
    // remain afterwards, while Truck is carried over and Bike is new.
    layer.FindClassTable(L"Stops")->DeleteRows({.where = L"RouteName = 'Van'"});
    AddRoute(layer, L"Bike", {"AB", "DE"});
    Solve(layer);
  });
  With([&](AnalysisMapLayer& layer) {
    EXPECT_EQ(GetAnalysisLayerColorScheme(&layer).mode, SymbologyMode::kByRoute);
    for (const wchar_t* name : {L"Stops", L"Routes"}) {
      std::map<std::wstring, carto::Color> colors;
      const auto& renderer = std::get<carto::UniqueValueRenderer>(layer.FindSublayer(name)->Definition().renderer);
      // Collected by label, so the order of the classes in the renderer does not matter. The exact
      // match also fails if a class for Van is left behind.
      for (const auto& route : renderer.groups.at(0).classes) colors[route.label] = *GetSymbolColor(route.symbol);
      EXPECT_THAT(colors,
                  ElementsAre(Pair(L"Bike", carto::Color{31, 120, 180}), Pair(L"Truck", carto::Color{51, 160, 44})));
    }
  });
}

TEST_F(AnalysisLayers, SayWhatIsMissingOrDamaged) {
  MakeLayer(CLSID_RZRouteSolver);
  const auto complaint = [](AnalysisMapLayer& layer) { return test::OutcomeOf([&] { layer.Context(); }).description; };
  With([&](AnalysisMapLayer& layer) {
    EXPECT_TRUE(HasAllClassLayerData(layer));
    EXPECT_EQ(layer.FindMember(L"Direction Points"), nullptr);
    const DirectionsTableNames names = layer.GetDirectionsTableNames();
    // Direction tables are optional members: the layer finds one by name as soon as it exists in
    // the feature dataset, with no reopening.
    names.feature_dataset->CreateTable({names.points, {MakeShapeField({GeometryType::kPoint})}});
    EXPECT_NE(layer.FindMember(L"Direction Points"), nullptr);

    // Kept to undo the damage below, and as the source of a well-formed stream of the wrong kind.
    const Json intact = layer.Definition().properties;
    layer.Definition().properties.Set(L"solver", intact[L"solver"].AsString().substr(0, 60));
    // Said once, also to a tool that reads the stored analysis before it opens the layer's context.
    const std::string damaged =
        "The analysis of the layer \"Trips\" cannot be opened. The stored data is incomplete or damaged.";
    EXPECT_EQ(complaint(layer), damaged);
    const auto source = Require<IRZContextSource>(&layer);
    EXPECT_EQ(test::OutcomeOf([&] { Get(source, &IRZContextSource::get_Definition); }).description, damaged);
    // A stream of another kind of object where the solver belongs is damaged as well.
    layer.Definition().properties.Set(L"solver", intact[L"locator"]);
    EXPECT_EQ(complaint(layer), damaged);
    // The properties must be whole again before With saves the map, or the next step would report
    // damaged data instead of the missing table.
    layer.Definition().properties = intact;
    layer.FindClassTable(L"Routes")->Delete();
  });
  With([&](AnalysisMapLayer& layer) {
    EXPECT_FALSE(HasAllClassLayerData(layer));
    EXPECT_THAT(complaint(layer), HasSubstr("\"Routes\" was not found"));
  });
  // Routes is still missing as well, so this also shows that the network's absence is the one
  // reported when both are gone.
  remove_all(project_ / "town.lms");
  With(
      [&](AnalysisMapLayer& layer) { EXPECT_THAT(complaint(layer), HasSubstr("The network of the layer \"Trips\"")); });
}

TEST_F(AnalysisLayers, OpenFromAPackageAfterTheirProjectIsGone) {
  MakeSolvedRoute();
  const fs::path package = folder_.path() / "MyRoutes.lpkx";
  With([&](AnalysisMapLayer& layer) {
    const std::wstring settings = Settings(layer);
    // The target folder does not exist, and copying is expected to fail, not to create it.
    EXPECT_FAILS(E_FAIL, CopyLayerData(layer.Context(), layer.GetWorkspace(), folder_.path() / "missing/x.lpkx"));
    CopyLayerData(layer.Context(), layer.GetWorkspace(), package);
    // Writing a package must leave the layer it was made from unchanged.
    EXPECT_EQ(Settings(layer), settings);
  });
  const auto unpack = [&](const char* name) {
    return Require<AnalysisMapLayer>(carto::OpenLayerPackage(package, folder_.path() / name).at(0));
  };

  // Only the project's analysis tables go first. The network is still there, so the unpacked layer
  // can solve with its own rows.
  remove_all(project_ / "network_analysis.lms");
  Solve(*unpack("with network"));
  // Now the network is gone too. The layer still opens and shows its stored rows, but no solve is
  // tried.
  remove_all(project_);
  const Ref<AnalysisMapLayer> layer = unpack("alone");
  // The layer takes the name of the package file, not the name Trips it had in the map.
  EXPECT_EQ(layer->Name(), L"MyRoutes");
  EXPECT_TRUE(HasAllClassLayerData(*layer));
  EXPECT_THAT(RouteLengths(*layer), ElementsAre(Pair(L"Van", 300)));
  // The folder was filled by the first unpacking, and a package does not open into it again.
  EXPECT_FAILS(E_FAIL, unpack("alone"));

  const std::string intact = ReadFile(package);
  // A bit that the compressed stream never reads, such as one of a code length that no symbol uses, leaves the
  // package whole: flip the first from the middle on that changes what it unpacks to.
  const std::string content = Gunzip(intact);
  // Bytes that cannot be unpacked at all count as changed, just like bytes that unpack to
  // something else.
  const auto unpacks_whole = [&](const std::string& bytes) {
    try {
      return Gunzip(bytes) == content;
    } catch (const HrException&) {
      return false;
    }
  };
  std::string flipped = intact;
  for (size_t at = intact.size() / 2; at < intact.size(); ++at) {
    flipped[at] ^= 1;
    if (!unpacks_whole(flipped)) break;
    // Puts the bit back, so the result differs from the intact package in a single bit.
    flipped[at] ^= 1;
  }
  // Fails if the loop reached the end with each flip undone, since the first case below would then
  // test an undamaged package.
  ASSERT_NE(flipped, intact);
  for (const std::string& damaged :
       {flipped, intact.substr(0, intact.size() - 9), std::string(), std::string("text")}) {
    WriteFile(package, damaged);
    EXPECT_THAT(test::OutcomeOf([&] { unpack("damaged"); }).description, HasSubstr("MyRoutes.lpkx\" cannot be opened"));
    // A failed opening must leave no folder behind. The next round unpacks to the same name.
    EXPECT_FALSE(exists(folder_.path() / "damaged"));
  }
}

// Its network is kept by a path from the package's own folder, and by the full one, as an older package kept it.
TEST_F(AnalysisLayers, APackageFindsItsNetworkBesideItWhereverItIsOpenedOrElseWhereItWas) {
  MakeSolvedRoute();
  const fs::path package = folder_.path() / "MyRoutes.lpkx";
  With([&](AnalysisMapLayer& layer) { CopyLayerData(layer.Context(), layer.GetWorkspace(), package); });
  // Returns the network path the opened layer settled on, after checking that its stored route
  // came through.
  const auto network_when_opened = [&](const fs::path& file, const char* folder) {
    const auto layer = Require<AnalysisMapLayer>(carto::OpenLayerPackage(file, folder_.path() / folder).at(0));
    EXPECT_THAT(RouteLengths(*layer), ElementsAre(Pair(L"Van", 300))) << folder;
    return ToPath(layer->NetworkConnection().workspace);
  };
  const std::string content = Gunzip(ReadFile(package));
  const std::string relative = R"("relativeWorkspace":"project/town.lms")";
  ASSERT_NE(content.find(relative), content.npos);
  const fs::path older = folder_.path() / "older.lpkx";
  // The relative path now leads to a neighboring folder that this test does not create, so only
  // the full path can find the network.
  WriteFile(older, Gzip(std::string(content).replace(content.find(relative), relative.size(),
                                                     R"("relativeWorkspace":"../travexor-4hQ2/project/town.lms")")));

  const fs::path moved = folder_.path() / "moved";
  create_directories(moved / "project");
  copy(project_ / "town.lms", moved / "project/town.lms", fs::copy_options::recursive);
  copy(package, moved / "MyRoutes.lpkx");
  // Both copies of the network exist here and the one beside the package must win. The unpacking
  // folder lies elsewhere, which shows that the path is resolved from the package file.
  EXPECT_EQ(network_when_opened(moved / "MyRoutes.lpkx", "elsewhere/unpacked"), moved / "project/town.lms");
  EXPECT_EQ(network_when_opened(package, "here"), project_ / "town.lms");
  EXPECT_EQ(network_when_opened(older, "older"), project_ / "town.lms");
  copy(package, moved / "alone.lpkx");
  // With nothing left beside the package, the full path leads back to the original project.
  remove_all(moved / "project");
  EXPECT_EQ(network_when_opened(moved / "alone.lpkx", "alone"), project_ / "town.lms");
}

TEST_F(AnalysisLayers, APackageFromElsewhereShowsNoDataOutsideTheFolderItIsOpenedInto) {
  MakeSolvedRoute();
  const fs::path package = folder_.path() / "MyRoutes.lpkx";
  With([&](AnalysisMapLayer& layer) { CopyLayerData(layer.Context(), layer.GetWorkspace(), package); });
  const std::string content = Gunzip(ReadFile(package));
  const std::string own = R"("relativeWorkspace":"package.loomstore")";
  // A replacement at npos would throw, so a changed package format is reported here first.
  ASSERT_NE(content.find(own), content.npos);
  // The layer, or its last sublayer, pointed at the project's own tables, where a solve would write; or a sublayer
  // reached them from the package's database through the names of its data.
  const std::string project = ToUtf8(PathText(project_ / "network_analysis.lms"));
  const std::string dataset = R"("dataset":")";
  for (const auto& [at, size, data] :
       {std::tuple{content.find(own), own.size(), R"("workspace":")" + project + '"'},
        {content.rfind(own), own.size(), std::string(R"("relativeWorkspace":"project/network_analysis.lms")")},
        {content.rfind(dataset), dataset.size(), dataset + "../../../project/network_analysis.lms/"}}) {
    // Each round edits a fresh copy of the content, so one altered reference at a time must be
    // enough to have the package refused.
    WriteFile(package, Gzip(std::string(content).replace(at, size, data)));
    EXPECT_THAT(test::OutcomeOf([&] { carto::OpenLayerPackage(package, folder_.path() / "unpacked"); }).description,
                HasSubstr("shows data outside it: \"" + project));
    EXPECT_FALSE(exists(folder_.path() / "unpacked"));
  }
}

class EveryLayerKind : public AnalysisLayers, public ::testing::WithParamInterface<Guid> {};

TEST_P(EveryLayerKind, KeepsEverySettingInEveryPlaceItIsKept) {
  MakeLayer(GetParam());
  std::wstring settings, solver_settings;
  With([&](AnalysisMapLayer& layer) {
    const Ref<IRZSolver> solver = SolverOf(layer);
    const Json unusual = test::UnusualSettings(ToJson(solver));
    ReadJsonInto(solver, unusual);
    const Json now = ToJson(solver);
    for (const auto& [name, value] : unusual.members()) {
      // A date is written as its text.
      if (name != L"defaultDate") {
        // Checks that the solver accepted each unusual value. Otherwise the later comparisons
        // could pass on settings that had silently stayed at their defaults.
        EXPECT_EQ(now[name].ToString(), value.ToString()) << ToUtf8(name);
      }
    }
    ASSERT_OK(solver->UpdateContext(&layer.Context(), layer.GetNetworkElement(), nullptr));
    settings = Settings(layer);
    solver_settings = ToJson(solver).ToString();
    // Stream and XML are checked directly on the solver, apart from the project and package round
    // trips that follow.
    EXPECT_EQ(ToJson(LoadObject(SaveObject(solver))).ToString(), ToJson(solver).ToString()) << "stream";
    EXPECT_EQ(ToJson(ObjectFromXml(ObjectToXml(solver))).ToString(), ToJson(solver).ToString()) << "XML";
  });
  const fs::path package = folder_.path() / "Trips.lpkx";
  With([&](AnalysisMapLayer& layer) {
    // The map has been saved and reopened since the settings were recorded, so this compares what
    // the project stored.
    EXPECT_EQ(Settings(layer), settings) << "project";
    CopyLayerData(layer.Context(), layer.GetWorkspace(), package);
  });
  const auto unpacked = Require<AnalysisMapLayer>(carto::OpenLayerPackage(package, folder_.path() / "open").at(0));
  EXPECT_EQ(Settings(*unpacked), settings) << "package";
}

// A layer file holds the analysis with its rows in memory, as a script's result writes one.
TEST_P(EveryLayerKind, KeepsEverySettingInALayerFile) {
  // Built without a workspace, unlike the fixture's network, and the layer is wrapped by hand
  // instead of coming from a map.
  const test::TestNetwork town = test::Streets("A---B---C").Build();
  test::Analysis analysis(town.network(), Create<IRZSolver>(GetParam()));
  ReadJsonInto(&analysis.solver(), test::UnusualSettings(ToJson(&analysis.solver())));
  const Ref<RZLayer> layer = Create<RZLayer>(CLSID_RZLayer);
  Check(layer->putref_Context(&analysis.context()));
  const fs::path file = folder_.path() / "Trips.lyr";
  carto::WriteLayerFile(*layer, file);
  const Ref<IRZContext> opened = Get(Require<RZLayer>(carto::OpenLayerFile(file)), &IRZLayer::get_Context);
  EXPECT_EQ(ToJson(Get(opened, &IRZContext::get_Solver)).ToString(), ToJson(&analysis.solver()).ToString());
}

// The empty first argument leaves the test names without a prefix. Each solver class listed runs
// both tests above.
INSTANTIATE_TEST_SUITE_P(, EveryLayerKind,
                         ::testing::Values(CLSID_RZRouteSolver, CLSID_RZClosestFacilitySolver,
                                           CLSID_RZServiceAreaSolver, CLSID_RZODCostMatrixSolver,
                                           CLSID_RZLocationAllocationSolver, CLSID_RZVRPSolver,
                                           CLSID_RZLastMileDeliverySolver));

}  // namespace
}  // namespace kovu
