/*
 * Exercises a map kept in a project folder by playing separate runs of a tool against it: a run
 * opens its own Map on the folder, changes it and saves, and a later Map shows what was stored.
 * The Project fixture gives a test a fresh temporary folder, and its Edit helper does the open,
 * change and save in that order. Layers of a module's class can be made while a ClassTable that
 * serves the class is in scope, so the tests use that scope to play processes with and without the
 * module. Commands that overlap are played by holding one Map open while another saves, or by
 * threads.
 */
#include "platform/cartography/map.h"

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "platform/cartography/composite_layer.h"
#include "platform/com/class_registry.h"
#include "platform/framework/files.h"
#include "tests/platform/cartography/samples.h"
#include "tests/support/basics/failures.h"

namespace kovu::carto {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

/// A kind of layer such as a module supplies, with a state of its own.
class CounterLayer final : public Object, public CompositeLayer {
 public:
  // The id is computed from the name, so a map stored under one ClassTable names the same class as
  // a table built later.
  static constexpr ClassInfo kClass{Guid::FromName("CounterLayer"), L"CounterLayer"};

  // The base must bind first, since Definition() is what the count is then read from. A layer just
  // made has no stored count and keeps the initial 0, on which the test that counts up to 10
  // relies.
  void Bind(DefinitionPtr definition) override {
    CompositeLayer::Bind(std::move(definition));
    Definition().properties.Read(L"count", count);
  }
  // The count lives in the object and not in its definition, so it has to be copied over before
  // the definition is stored. Without this a count set to 7 would be lost with the object.
  void UpdateDefinition() override { Definition().properties.Set(L"count", count); }

  int count = 0;
};

// Neither work nor work/project exists when a test starts, so a test can tell whether a save
// created the project. The extra level gives the project a parent folder that can be copied or
// moved with the data beside it.
class Project : public testing::Test {
 protected:
  /// Opens the map, changes it and saves it, as one run of a tool does.
  void Edit(const std::function<void(Map&)>& edit) {
    // A new Map for each call means that the edit sees what earlier runs saved and nothing they
    // merely held in memory. If the edit throws, Save is not reached.
    const auto map = Open();
    edit(*map);
    map->Save();
  }
  Ref<Map> Open() { return Make<Map>(project_); }

  // Declared before project_, which is initialised from its path; members are initialised in the
  // order of their declaration.
  TemporaryFolder temporary_;
  fs::path project_ = temporary_.path() / "work/project";
};

TEST_F(Project, ALayerComesBackWithItsSymbolsLabelsAndSelection) {
  const auto workspace = CreateMemoryWorkspace();
  const auto table = CreateFeatures(*workspace, L"Stops", GeometryType::kPoint);
  for (int sequence : {1, 2, 3}) table->Insert({{L"Sequence", sequence}});
  const auto stops = MakeFeatureLayer(*table);
  Symbol marker{SymbolKind::kPoint, {Dot(kWhite, 6, true), Dot(kRed.WithAlpha(20), 12)}};
  // Fractions such as 1.1 and 0.1 have no exact binary form, so the comparison of renderers below
  // also asks that stored numbers come back as they were.
  marker.layers[0].Marker()->graphics[0].shape = MakePolygon({{0, 3}, {1.1, -3}, {-3, 0.1}});
  const Symbol dashed{SymbolKind::kLine, {{SolidStroke{kWhite, 2.25, LineCap::kButt, {5, 5}}}}};
  LayerDefinition& made = stops->Definition();
  made.renderer = UniqueValueRenderer{
      .value_expression = ExpressionInfo{L"n", L"t", L"$feature.Name", ExpressionReturnType::kText},
      .groups = {{L"Cutoff", {CreateUniqueValueClass(marker, L"Not Assigned", L"")}}},
      .color_ramp = ColorRamp::Multipart({ColorRamp::Algorithmic(kBlack, kBlue, L"Default RGB")}, {0.5}),
      .default_symbol = dashed,
      .use_default_symbol = false};
  made.label_classes = {
      {L"Sequence", L"", L"1", {.halo_size = 1, .halo_symbol = CreateSimplePolygonSymbol(false)}, {50000}}};
  // The elevation is present but holds nothing except defaults; it must not come back as absent.
  made.elevation.emplace();
  made.definition_query = L"Sequence > 1";
  // The selection names 3 twice and 1, which the query excludes. Rows 2 and 3 pass "Sequence > 1",
  // and of these only 3 is selected, so the filter must yield 3 once.
  stops->Select({3, 1, 3});
  Edit([&](Map& map) {
    const auto route = Make<GroupLayer>(L"A/B Route");
    route->AddMember(*stops);
    route->AddMember(*MakeStandaloneTable(*table, L"Pairs"));
    map.Add(*route);
  });

  const auto map = Open();
  // The lookup ignores case, takes a backslash as a separator like the slash, and still finds a
  // group whose own name holds a slash: "a/b route" is one name here, not two steps.
  const auto back = Require<FeatureLayer>(map->GetLayer(L"a/b route\\STOPS"));
  EXPECT_EQ(back->Definition().renderer, made.renderer);
  EXPECT_EQ(back->Definition().label_classes, made.label_classes);
  EXPECT_TRUE(back->Definition().elevation);
  EXPECT_THAT(back->GetTable().SelectIds(back->Filter()), ElementsAre(3));
  // The uri must survive the save, and the repository must answer it with the definition that the
  // layer itself uses, not with a second one.
  EXPECT_EQ(map->GetRepository().Find(made.uri), back->SharedDefinition());
  EXPECT_TRUE(Is<StandaloneTable>(map->FindLayer(L"A/B Route/Pairs")));
  EXPECT_THAT(test::OutcomeOf([&] { map->GetLayer(L"A/B Route/Stop"); }).description, HasSubstr("\"A/B Route/Stops\""));
}

TEST_F(Project, AModulesLayerKeepsItsStateAndOutlivesAProcessThatLacksItsClass) {
  {
    // The table serves the class until the closing brace; after that this process is like one that
    // lacks the module.
    const ClassTable module(L"test", {Creatable<CounterLayer>()});
    Edit([](Map& map) { map.Add(*CreateLayer(MakeDefinition(CounterLayer::kClass.id, L"Counter"))); });
    Edit([](Map& map) { Require<CounterLayer>(map.GetLayer(L"Counter"))->count = 7; });
  }
  Edit([](Map& map) {
    // Asking for the layer fails, but opening the map does not. Adding another layer then makes
    // the save write the map, which must carry the state of Counter through although no object of
    // its class can be made.
    EXPECT_FAILS(REGDB_E_CLASSNOTREG, map.GetLayer(L"Counter"));
    map.Add(*Make<GroupLayer>(L"Other"));
  });
  const ClassTable module(L"test", {Creatable<CounterLayer>()});
  EXPECT_EQ(Require<CounterLayer>(Open()->GetLayer(L"Counter"))->count, 7);
}

TEST_F(Project, FindsItsDataAfterAMove) {
  const fs::path root = temporary_.path();
  fs::create_directories(root / "work/city.lms");
  Edit([&](Map& map) {
    const auto layer = Make<GroupLayer>(L"Route");
    layer->Definition().data = {PathText(map.AnalysisDatabasePath())};
    layer->Definition().connections[L"network"] = {PathText(root / "work/city.lms"), L"main", L"Streets_ND"};
    map.Add(*layer);
  });
  // Opens the folder it is given rather than project_, so the paths are worked out anew from where
  // that copy lies.
  const auto expect_paths = [&](const fs::path& project, const fs::path& network) {
    const auto layer = Make<Map>(project)->GetLayer(L"Route");
    EXPECT_EQ(layer->Definition().data.CatalogPath(), PathText(project / "network_analysis.lms"));
    EXPECT_EQ(layer->Definition().connections[L"network"].CatalogPath(), PathText(network / "main/Streets_ND"));
  };
  // With the project copied alone, its own database is found inside the copy. The network lay
  // beside the project, and from root/alone that place would be root/city.lms, which does not
  // exist, so the old location must be kept.
  fs::copy(project_, root / "alone", fs::copy_options::recursive);
  expect_paths(root / "alone", root / "work/city.lms");
  // Here the network is copied along and lies beside the new project again, so the copy must be
  // preferred although the old one still exists.
  fs::copy(root / "work", root / "together", fs::copy_options::recursive);
  expect_paths(root / "together/project", root / "together/city.lms");
}

// A project reached through a link keeps its data's paths relative to where it lies, so that it finds them once
// both have moved and the link leads there.
TEST_F(Project, FindsItsDataAfterAMoveThroughALink) {
  const fs::path root = temporary_.path();
  fs::create_directories(root / "real/city.lms");
  // The target is a relative name, which the system resolves from the folder that holds the link.
  fs::create_directory_symlink("real", root / "link");
  const auto layer = Make<GroupLayer>(L"Route");
  layer->Definition().connections[L"network"] = {PathText(root / "real/city.lms"), L"main", L"Streets_ND"};
  const auto map = Make<Map>(root / "link/project");
  map->Add(*layer);
  map->Save();
  // After the rename root/real is gone, so a stored whole path would lead nowhere. The expected
  // path runs through root/moved, the real place, and not through the link.
  fs::rename(root / "real", root / "moved");
  fs::remove(root / "link");
  fs::create_directory_symlink("moved", root / "link");
  EXPECT_EQ(Make<Map>(root / "link/project")->GetLayer(L"Route")->Definition().connections[L"network"].CatalogPath(),
            PathText(root / "moved/city.lms/main/Streets_ND"));
}

// A command may run in a folder that was removed under it: a project named by its whole path is found all the same,
// and one named from the current folder is refused with the reason.
TEST_F(Project, AProjectOfAWholePathNeedsNoCurrentFolder) {
  Edit([](Map& map) { map.Add(*Make<GroupLayer>(L"Route")); });
  // The current folder belongs to the whole process, so it must be put back for the tests that
  // follow.
  const fs::path kept = fs::current_path();
  const fs::path gone = temporary_.path() / "gone";
  fs::create_directory(gone);
  fs::current_path(gone);
  fs::remove(gone);
  // The outcomes are collected while the folder is gone and checked after it is restored: a
  // failure is caught in its Outcome, so the line that restores the folder is still reached.
  const test::Outcome whole = test::OutcomeOf([&] { return Open()->GetLayer(L"Route") != nullptr; });
  const test::Outcome relative = test::OutcomeOf([] { return Make<Map>("project").get() != nullptr; });
  // An empty path means the current folder, which the message shows as ".".
  const test::Outcome current = test::OutcomeOf([] { return Make<Map>("").get() != nullptr; });
  fs::current_path(kept);
  EXPECT_EQ(whole.code, S_OK) << whole.description;
  for (const auto& [outcome, shown] : {std::pair{relative, "project"}, std::pair{current, "."}}) {
    EXPECT_EQ(outcome.code, E_FAIL);
    EXPECT_EQ(outcome.description, std::string("The project folder \"") + shown +
                                       "\" cannot be used: the current folder cannot be found (No such file or "
                                       "directory).");
  }
}

TEST_F(Project, ReplacesRenamesAndRemovesLayersAndWritesOnlyChanges) {
  // A run that changes nothing must not even create the project folder.
  Edit([](Map&) {});
  EXPECT_FALSE(fs::exists(project_));
  Edit([](Map& map) {
    for (const wchar_t* name : {L"A", L"B", L"C"}) map.Add(*Make<GroupLayer>(name));
  });
  const auto onlooker = Open();
  // The onlooker reads C before another run removes it. Its later save has no change to write;
  // were it to write what it had read, C would come back.
  onlooker->GetLayer(L"C");
  Edit([](Map& map) {
    // Names match without regard to case, so "a" replaces "A" in its place, B becomes D where it
    // stands and "c" removes C: A, B, C end as a, D.
    map.Add(*Make<GroupLayer>(L"a"));
    map.GetLayer(L"B")->Definition().name = L"D";
    EXPECT_TRUE(map.Remove(L"c"));
  });
  onlooker->Save();
  EXPECT_THAT(Open()->LayerNames(), ElementsAre(L"a", L"D"));
}

// The hint names paths that lead to a layer, however deep the composite layer lies.
TEST_F(Project, ALayerThatIsNotThereIsAnsweredWithThoseThatAre) {
  const auto map = Open();
  const auto trip = Make<GroupLayer>(L"Trip");
  const auto stops = Make<GroupLayer>(L"Stops");
  stops->AddMember(*Make<GroupLayer>(L"Depots"));
  trip->AddMember(*stops);
  map->Add(*trip);
  map->Add(*Make<GroupLayer>(L"Other"));
  // A wrong first name is answered with the layers of the map, a wrong later one with the members
  // of the composite reached so far. The parents are repeated as the caller typed them, so
  // "trip\Stops/Depot" gives "trip\Stops/Depots".
  for (const auto& [name, hint] : {std::pair{L"Tirp", "It has \"Trip\", \"Other\"."},
                                   {L"Trip/Stop", "It has \"Trip/Stops\"."},
                                   {L"trip\\Stops/Depot", "It has \"trip\\Stops/Depots\"."}}) {
    EXPECT_THAT(test::OutcomeOf([&] { map->GetLayer(name); }).description, HasSubstr(hint)) << name;
  }
  EXPECT_EQ(map->GetLayer(L"trip\\Stops/Depots")->Name(), L"Depots");
}

TEST_F(Project, SavesAtTheSameTimeLoseNothing) {
  std::vector<std::jthread> writers;
  for (int writer = 0; writer < 4; ++writer) {
    // The writer's number is captured by value because the loop changes it while the thread runs.
    writers.emplace_back([this, writer] {
      // The names are 0 to 19 without a clash: writer 0 adds 0 to 4, writer 3 adds 15 to 19. A
      // save that overwrote another's work would leave fewer than 20.
      for (int i = 0; i < 5; ++i) Edit([&](Map& map) { map.Add(*Make<GroupLayer>(std::to_wstring(writer * 5 + i))); });
    });
  }
  // Destroying a jthread joins it, so all saves are over before the layers are counted.
  writers.clear();
  EXPECT_EQ(Open()->LayerNames().size(), 20u);

  // Opened before ROUTE is saved, this map cannot know of the name clash until it saves. It must
  // then fail rather than replace the other command's layer.
  const auto slower = Open();
  slower->Add(*Make<GroupLayer>(L"Route"));
  Edit([](Map& map) { map.Add(*Make<GroupLayer>(L"ROUTE")); });
  EXPECT_FAILS(E_FAIL, slower->Save());
  EXPECT_EQ(Open()->LayerNames().back(), L"ROUTE");
}

// A command reads the map before it waits for the project, so another may change or delete a layer meanwhile.
TEST_F(Project, ALayerThatAnotherCommandChangedOrDeletedSinceItWasReadIsNotWrittenBack) {
  const ClassTable module(L"test", {Creatable<CounterLayer>()});
  Edit([](Map& map) { map.Add(*CreateLayer(MakeDefinition(CounterLayer::kClass.id, L"Counter"))); });
  // The slower command reads the count as 0 and sets 3, while another saves 7. Its save must be
  // refused, and 7 must stay.
  const auto slower = Open();
  Require<CounterLayer>(slower->GetLayer(L"Counter"))->count = 3;
  Edit([](Map& map) { Require<CounterLayer>(map.GetLayer(L"Counter"))->count = 7; });
  EXPECT_THAT(test::OutcomeOf([&] { slower->Save(); }).description,
              HasSubstr("The layer \"Counter\" was changed by another command while this one ran."));
  EXPECT_EQ(Require<CounterLayer>(Open()->GetLayer(L"Counter"))->count, 7);
  // One that only reads a layer is not held up by a change of it.
  const auto reader = Open();
  (void)reader->GetLayer(L"Counter");
  Edit([](Map& map) { Require<CounterLayer>(map.GetLayer(L"Counter"))->count = 8; });
  reader->BeginChanges();
  reader->Save();

  // Read and changed before the other run deletes the layer; saving it must not bring it back.
  const auto late = Open();
  Require<CounterLayer>(late->GetLayer(L"Counter"))->count = 5;
  Edit([](Map& map) { map.Remove(L"Counter"); });
  const test::Outcome outcome = test::OutcomeOf([&] {
    late->BeginChanges();
    late->Save();
  });
  late->DiscardChanges();
  EXPECT_THAT(outcome.description, HasSubstr("The layer \"Counter\" was deleted by another command"));
  EXPECT_FALSE(Open()->Contains(L"Counter"));
}

// What the map holds of a layer is compared with what this process wrote, as it reads back: a number that is not
// finite is stored as null.
TEST_F(Project, ALayerSavedAgainByTheCommandThatWroteItIsNotTakenForAnothersChange) {
  const ClassTable module(L"test", {Creatable<CounterLayer>()});
  const auto map = Open();
  map->Add(*CreateLayer(MakeDefinition(CounterLayer::kClass.id, L"Counter")));
  map->Save();
  // Each value is awkward to compare: 0.1 is inexact, 1e300 is huge, -0.0 equals 0, NaN differs
  // even from itself and -HUGE_VAL is minus infinity. A careless comparison would take the stored
  // form for another command's change.
  for (double odd : {0.1, 1e300, -0.0, std::numeric_limits<double>::quiet_NaN(), -HUGE_VAL}) {
    const auto layer = Require<CounterLayer>(map->GetLayer(L"Counter"));
    layer->Definition().properties.Set(L"odd", odd);
    ++layer->count;
    // One save of each round follows BeginChanges and the other comes without it. Five values with
    // two saves each bring the count to 10.
    map->BeginChanges();
    EXPECT_NO_THROW(map->Save()) << odd;
    ++layer->count;
    EXPECT_NO_THROW(map->Save()) << odd;
  }
  EXPECT_EQ(Require<CounterLayer>(Open()->GetLayer(L"Counter"))->count, 10);
}

TEST_F(Project, ADamagedLayerHidesNoLayerWhoseNameItBegins) {
  Edit([](Map& map) {
    map.Add(*Make<GroupLayer>(L"R"));
    const auto nested = Make<GroupLayer>(L"R/X");
    nested->AddMember(*Make<GroupLayer>(L"Stops"));
    map.Add(*nested);
  });
  const Ref<Workspace> database = Open()->Database();
  const std::wstring stored = database->FindDocument(L"map").value();
  // The text sought is eleven characters long, and offset 10 is its brace. The insertion thus
  // lands inside the quotes: the JSON stays well formed, but the class is no longer a Guid.
  const size_t first = stored.find(L"\"class\": \"{");
  ASSERT_NE(first, stored.npos);
  database->PutDocument(L"map", std::wstring(stored).insert(first + 10, L"damaged"));

  const auto map = Open();
  // "R" is also a beginning of this path, so the search must pass over the damaged layer and go on
  // to "R/X".
  EXPECT_EQ(map->FindLayer(L"R/X/Stops")->Name(), L"Stops");
  EXPECT_EQ(map->FindLayer(L"r/x")->Name(), L"R/X");
  // Nothing else fits these paths, so the damage is reported instead of a layer that is not there.
  for (const wchar_t* name : {L"R", L"R/Stops"}) {
    EXPECT_THAT(test::OutcomeOf([&] { map->FindLayer(name); }).description,
                HasSubstr("The layer \"R\" of the map is damaged."))
        << name;
  }
}

TEST_F(Project, AMapFileMovesIntoTheDatabaseWithTheFirstSave) {
  fs::create_directories(project_);
  WriteFile(project_ / "map.json",
            R"({"version": 1, "layers": [{"name": "Old", "class": "unknown to this process"}]})");
  // The names can be listed although the class of the layer is unreadable, as no layer has to be
  // made for that.
  EXPECT_THAT(Open()->LayerNames(), ElementsAre(L"Old"));
  // A save without a change moves nothing, so the file stays.
  Edit([](Map&) {});
  EXPECT_TRUE(fs::exists(project_ / "map.json"));
  Edit([](Map& map) { map.Add(*Make<GroupLayer>(L"New")); });
  EXPECT_FALSE(fs::exists(project_ / "map.json"));
  EXPECT_THAT(Open()->LayerNames(), ElementsAre(L"Old", L"New"));
  // A file that turns up later is not read.
  WriteFile(project_ / "map.json", R"({"version": 1, "layers": []})");
  EXPECT_THAT(Open()->LayerNames(), ElementsAre(L"Old", L"New"));
}

TEST_F(Project, DamageAndLostDataAreReported) {
  fs::create_directories(project_);
  // In turn: JSON cut short, a top level that is no object, a layer without a name, and a version
  // that is not accepted. Opening alone must fail for each.
  for (const char* text : {"{\"layers\": [", "[]", "{\"layers\": [{}]}", "{\"version\": 99, \"layers\": []}"}) {
    WriteFile(project_ / "map.json", text);
    EXPECT_THAT(test::OutcomeOf([&] { Open(); }).description, HasSubstr("map.json")) << text;
  }
  // The message shows what the map holds where the renderer or its kind should be.
  for (const auto& [renderer, complaint] : std::vector<std::pair<std::string, std::string>>{
           {R"({"type": "fancy"})", "\"fancy\" is not one of none, simple,"},
           {R"({"type": 2})", "2 is not one of none, simple,"},
           {"{}", "null is not one of none, simple,"},
           {R"("simple")", "\"simple\" is not an object."},
           {"[]", "[] is not an object."}}) {
    WriteFile(project_ / "map.json", R"({"layers": [{"name": "Bad", "renderer": )" + renderer + "}]}");
    EXPECT_THAT(test::OutcomeOf([&] { Open()->GetLayer(L"Bad"); }).description, HasSubstr(complaint)) << renderer;
  }
  // This Open succeeds although map.json still holds the last bad renderer, since a renderer is
  // examined when its layer is asked for. Once the database has a map document, complaints name
  // the database and not the file.
  Open()->Database()->PutDocument(L"map", L"[]");
  EXPECT_THAT(test::OutcomeOf([&] { Open(); }).description, HasSubstr("network_analysis.lms"));
  // A layer whose data cannot be found is still made, and says so through IsValid.
  EXPECT_FALSE(CreateLayer(MakeDefinition(CLSID_FeatureLayer, L"Lost", {L"/nowhere.lms", L"", L"Stops"}))->IsValid());
}

}  // namespace
}  // namespace kovu::carto
