/*
 * Drives the directions and route data calls of the utilities object against small solved
 * networks, checking both the returned HRESULT and what is left on disk. Most tests follow one
 * path: stops go into the fixture's layer, SolveLayerContext puts a result in its context, and a
 * table or archive is written from it and opened again to be counted. A layer that was never
 * solved has nothing to export, so the order of solve and export matters, and some tests rely on
 * it to provoke a refusal. Refused calls are followed by a look at the target, which must be
 * absent or unchanged.
 */
#include "platform/framework/arrays.h"
#include "platform/framework/json.h"
#include "platform/network/network_description.h"
#include "tests/support/streets/route_data_check.h"
#include "tests/travexor/gptools/framework/route_layer_fixture.h"
#include "travexor/gptools/framework/layer_directions.h"
#include "travexor/gptools/framework/layer_results.h"
#include "travexor/gptools/framework/layer_route_data.h"
#include "travexor/gptools/framework/layer_solve.h"
#include "travexor/gptools/framework/utilities.h"
#include "travexor/gptools/helpers/service_route_data.h"
#include "travexor/interfaces/analysis_class.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/gp_utilities.h"

namespace kovu {
namespace {

using ::testing::Contains;
using Directions = IRZSolverDirectionsDefinition;

// Extends the route layer fixture with the object under test and with shorthands for its longer
// calls. Layers of other solvers come from MakeLayer and share the fixture's streets, workspace
// and map.
class DirectionsUtilities : public test::RouteLayerFixture {
 protected:
  /// Another layer on the same streets, solved by the solver of the class.
  Ref<AnalysisMapLayer> MakeLayer(const Guid& solver_class, std::wstring_view name) {
    // The solver first makes a pattern context from the network's description, and
    // CreateSolverContext takes that pattern together with the workspace data_. The resulting
    // context is used twice below, for the layer's definition and for the layer itself, so both
    // speak of the same one.
    const auto solver = Create<IRZSolver>(solver_class);
    const Ref<IRZContext> pattern = Get(solver, &IRZSolver::CreateContext, town_->Describe(), name);
    const Ref<IRZContext> context = CreateSolverContext(*solver, *data_, *pattern, name);
    carto::Map& map = environment_.GetMap();
    const auto network = carto::GetDataConnectionFromDataset(*town_.network());
    Ref<AnalysisMapLayer> layer =
        CreateAnalysisMapLayer(CreateAnalysisLayerDefinition(*context, name, network, map), *context, map);
    map.Add(*layer);
    return layer;
  }

  // Joins with a slash because the calls take one path of workspace and table name. The same name
  // can then be looked up in data_, as the tests do with Contains.
  std::wstring PathIn(std::wstring_view name) const { return data_->Path() + L"/" + std::wstring(name); }

  // The network's first travel mode as JSON text, the form in which ExportRouteData takes it; text
  // that does not parse is refused there.
  std::wstring TravelMode() const { return town_->Describe()->travel_modes.front().ToJson().ToString(); }

  // Returns the HRESULT unchecked so that a test can compare a refusal as well as a success. By
  // default nothing is replaced and no directions are asked for.
  HRESULT Export(const std::filesystem::path& archive, bool overwrite = false, bool directions = false) const {
    return exporter_->ExportRouteData(layer_.get(), PathText(archive), overwrite, TravelMode(), nullptr, directions,
                                      messages_);
  }

  // Must stay ahead of exporter_, which is another interface asked of this same object: members
  // are initialized in the order of their declaration.
  const Ref<IGPRZUtilitiesImpl> utilities_ = Create<IGPRZUtilitiesImpl>(CLSID_GPRZUtilities);
  const Ref<IGPRZDirectionsUtilitiesImpl> exporter_ = Require<IGPRZDirectionsUtilitiesImpl>(utilities_);
};

TEST(DefaultFirst, MovesTheDefaultAheadOfTheOthersInTheirOrder) {
  using Items = std::vector<std::wstring>;
  // Only "EN" is in capitals, so asking for "en" shows that case is ignored and that the entry
  // keeps its own spelling when it moves to the front.
  const Ref<StringArray> list = Make<StringArray>(Items{L"de", L"EN", L"fr", L"it"});
  EXPECT_EQ(ListDefaultFirst(list, L"en")->Items(), (Items{L"EN", L"de", L"fr", L"it"}));
  EXPECT_EQ(ListDefaultFirst(list, L"it")->Items(), (Items{L"it", L"de", L"EN", L"fr"}));
  // "de" is first already, "nl" is not in the list and the last is empty: nothing has to move. The
  // references are compared here, not the items as above.
  for (const std::wstring_view kept : {L"de", L"nl", L""})
    EXPECT_EQ(ListDefaultFirst(list, kept), list) << ToUtf8(kept);
}

TEST_F(DirectionsUtilities, ListsTheEnginesLanguagesAndStylesWithTheDefaultFirst) {
  // A second engine, asked directly, gives the expected values, so the test holds no list of
  // languages or styles of its own.
  const auto engine = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
  Ref<StringArray> languages, styles;
  ASSERT_OK(exporter_->GetDirectionsLanguagesAndStyles(town_->Describe(), &languages, &styles));
  EXPECT_EQ(languages->Items().front(), Get(engine, &IRZDirectionsEngine::get_DefaultLanguage));
  // Moving the default to the front may change the engine's order, so only the content is
  // compared.
  EXPECT_THAT(languages->Items(),
              ::testing::UnorderedElementsAreArray(Get(engine, &IRZDirectionsEngine::get_SupportedLanguages)->Items()));
  EXPECT_EQ(styles->Items().front(), Get(engine, &IRZDirectionsEngine::get_DefaultStyle));
  EXPECT_EQ(styles->Items().size(), Get(engine, &IRZDirectionsEngine::get_SupportedStyles)->Items().size());

  // Either output may be left out. With both left out there is nothing to fetch, which is S_FALSE,
  // a success code, and not an error.
  ASSERT_OK(exporter_->GetDirectionsLanguagesAndStyles(town_->Describe(), nullptr, &styles));
  EXPECT_EQ(exporter_->GetDirectionsLanguagesAndStyles(town_->Describe(), nullptr, nullptr), S_FALSE);
  EXPECT_EQ(exporter_->GetDirectionsLanguagesAndStyles(nullptr, &languages, &styles), E_INVALIDARG);
  // The variable held the list of the first call until now, so null shows that no stale list
  // remains after the refusal.
  EXPECT_EQ(languages, nullptr);
}

TEST_F(DirectionsUtilities, TheDirectionsTableSolvesALayerWithoutATraversalResult) {
  AddStops({"AB", "BC"});
  // Confirms the starting point: the stops are in, but nothing has been solved. The same check
  // after the call shows that the solve was made on the layer itself and its result stays there.
  EXPECT_FALSE(LayerHasTraversedEdges(*layer_));
  Ref<Table> directions;
  ASSERT_OK(exporter_->WriteDirectionsTable(layer_.get(), PathIn(L"Directions"), false, messages_, &directions));
  EXPECT_TRUE(LayerHasTraversedEdges(*layer_));
  // Kept to compare with the second writing, which must give the same number of rows: a table that
  // was appended to would have twice as many.
  const int64_t rows = directions->RowCount();
  EXPECT_GE(rows, 3);
  EXPECT_GE(directions->FindField(L"Text"), 0);

  // Written again in place of the first; as it stands, nothing is described.
  ASSERT_OK(exporter_->WriteDirectionsTable(layer_.get(), PathIn(L"Directions"), false, messages_, &directions));
  EXPECT_EQ(directions->RowCount(), rows);
  // With true the call still succeeds and replaces the table, but the new one is empty, although
  // the layer had its traversed edges after the first call.
  ASSERT_OK(exporter_->WriteDirectionsTable(layer_.get(), PathIn(L"Directions"), true, messages_, &directions));
  EXPECT_EQ(directions->RowCount(), 0);
}

TEST_F(DirectionsUtilities, TheDirectionsTableRefusesWhatHasNoRoutesToDescribe) {
  Ref<Table> directions;
  // A missing output pointer has a code of its own, E_POINTER; the other refusals in this test
  // share E_UNEXPECTED.
  EXPECT_EQ(exporter_->WriteDirectionsTable(layer_.get(), PathIn(L"D"), false, messages_, nullptr), E_POINTER);
  EXPECT_EQ(exporter_->WriteDirectionsTable(nullptr, PathIn(L"D"), false, messages_, &directions), E_UNEXPECTED);
  EXPECT_EQ(exporter_->WriteDirectionsTable(layer_.get(), L"", true, messages_, &directions), E_UNEXPECTED);
  // No stops: a solve again leaves no routes.
  EXPECT_EQ(exporter_->WriteDirectionsTable(layer_.get(), PathIn(L"D"), false, messages_, &directions), E_UNEXPECTED);
  // A service area layer has no routes, so it is refused even with true, where the route layer
  // above was given an empty table.
  const Ref<AnalysisMapLayer> areas = MakeLayer(CLSID_RZServiceAreaSolver, L"Areas");
  EXPECT_EQ(exporter_->WriteDirectionsTable(areas.get(), PathIn(L"D"), true, messages_, &directions), E_UNEXPECTED);
  // The name is shared by the refused calls, so one look at the end shows that none of them left a
  // table behind.
  EXPECT_FALSE(data_->Contains(L"D"));
}

TEST_F(DirectionsUtilities, TheDirectionsTableReplacesNoFeatureDatasetAndSaysWhy) {
  AddStops({"AB", "BC"});
  data_->CreateFeatureDataset(L"main", town_.network()->GetSpatialReference());
  // Gives the feature dataset something to lose: replacing "main" with a table would take "Kept"
  // along.
  data_->CreateTable({.name = L"Kept", .fields = {{L"Name", FieldType::kString}}, .feature_dataset = L"main"});
  Ref<Table> directions;
  EXPECT_FALSE(
      Succeeded(exporter_->WriteDirectionsTable(layer_.get(), PathIn(L"main"), false, messages_, &directions)));
  // An assertion that stops the test, because back() on an empty list below would be undefined.
  ASSERT_FALSE(messages_->All().empty());
  EXPECT_THAT(messages_->All().back().text, ::testing::HasSubstr(L"which no output replaces"));
  EXPECT_TRUE(data_->Contains(L"main", DatasetType::kFeatureDataset));
  EXPECT_TRUE(data_->FindTable(L"Kept"));
}

TEST_F(DirectionsUtilities, TheDirectionsContextIsThatOfARouteFamilyThatWritesDirections) {
  EXPECT_FAILS(E_INVALIDARG, GetDirectionsContext(nullptr, true, messages_));
  // This layer has no stops and was never solved, so with true the context is handed out without
  // needing a result. It is the layer's own context, not a copy.
  EXPECT_EQ(GetDirectionsContext(layer_.get(), true, messages_), &layer_->Context());
  EXPECT_FAILS(E_UNEXPECTED,
               GetDirectionsContext(MakeLayer(CLSID_RZServiceAreaSolver, L"Areas").get(), true, messages_));

  const Ref<AnalysisMapLayer> fleet = MakeLayer(CLSID_RZVRPSolver, L"Fleet");
  // The switch is set on the solver held by the layer's context, which is where it has to be
  // changed to count for this layer.
  const auto settings = Require<Directions>(Get(fleet->Context(), &IRZContext::get_Solver));
  Check(settings->put_DirectionsEnabled(false));
  // With directions switched off the flag decides: false is refused, while true still gives the
  // context.
  EXPECT_FAILS(E_INVALIDARG, GetDirectionsContext(fleet.get(), false, messages_));
  EXPECT_EQ(GetDirectionsContext(fleet.get(), true, messages_), &fleet->Context());
}

TEST_F(DirectionsUtilities, TheResultKeptForTheLayerIsRestoredElseTheLayerIsSolvedAnew) {
  AddStops({"AB", "BC"});
  ASSERT_OK(SolveLayerContext(layer_.get(), messages_));
  IRZContext& context = layer_->Context();
  const Ref<IRZResult> solved = Get(context, &IRZContext::get_Result);
  // The kept result and the one in the context are the same object. The steps below depend on
  // that.
  EXPECT_EQ(GetCachedLayerResult(*layer_), solved);
  // Takes the result out of the context only. The kept one remains, and the next call must put
  // back that very object instead of solving to get a new one.
  Check(Require<IRZContextEdit>(&context)->putref_Result(nullptr));
  EXPECT_EQ(GetDirectionsContext(layer_.get(), false, messages_), &context);
  EXPECT_EQ(Get(context, &IRZContext::get_Result), solved);

  // Outdated here and where it is kept.
  Check(solved->put_HasValidResult(false));
  // Because both places hold the object just marked invalid, restoring it cannot help. A valid
  // result afterwards can only come from a new solve.
  EXPECT_EQ(GetDirectionsContext(layer_.get(), false, messages_), &context);
  EXPECT_TRUE(Get(Get(context, &IRZContext::get_Result), &IRZResult::get_HasValidResult));
  // No layer means nothing to solve: S_FALSE, which passes as success where only failure is tested
  // for.
  EXPECT_EQ(SolveLayerContext(nullptr, messages_), S_FALSE);
}

TEST_F(DirectionsUtilities, RouteDataOfASolvedLayerOpensAsADatabase) {
  AddStops({"AB", "BC"});
  const std::filesystem::path archive = folder_.path() / "trip.zip";
  // The stops are there but no solve has run, so the export reports that it has no routes and
  // creates no file.
  EXPECT_EQ(Export(archive), kNoRoutesToExport);
  EXPECT_FALSE(std::filesystem::exists(archive));

  ASSERT_OK(SolveLayerContext(layer_.get(), messages_));
  // Somebody's own database of the archive's stem stays as it is.
  const Ref<Workspace> own = CreateWorkspace(PathText(folder_.path() / "trip.lms"));
  // The row makes a replaced or emptied database noticeable when it is counted at the end.
  own->CreateTable({L"Mine", {{L"Name", FieldType::kString}}})->Insert({{L"Name", L"kept"}});
  ASSERT_OK(Export(archive));
  const Ref<Workspace> shared = OpenRouteDataWorkspace(archive);
  // Two stops on one route: one row in RouteInfo and two in Stops.
  EXPECT_EQ(shared->OpenTable(L"RouteInfo")->RowCount(), 1);
  EXPECT_EQ(shared->OpenTable(L"Stops")->RowCount(), 2);
  // Without its directions the archive has their classes, empty, as the routing-service client reads it.
  EXPECT_EQ(test::ReadBackAsServiceRouteData(archive, "route"), 0);
  EXPECT_EQ(OpenWorkspace(PathText(folder_.path() / "trip.lms"))->OpenTable(L"Mine")->RowCount(), 1);
  // Shows that the archive's tables were not written into the database that shares its stem.
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "trip.lms" / "RouteInfo"));
}

TEST_F(DirectionsUtilities, RouteDataTellsTheAttributesThatTheLayerAccumulates) {
  AddStops({"AB", "BC"});
  // Set before the solve, since the settings in the archive are to describe the route that was
  // solved with them.
  ASSERT_OK(Settings()->put_AccumulateAttributeNames(Make<StringArray>(std::vector<std::wstring>{L"Meters"})));
  ASSERT_OK(SolveLayerContext(layer_.get(), messages_));
  const std::filesystem::path archive = folder_.path() / "trip.zip";
  ASSERT_OK(Export(archive));
  for (Row& route : OpenRouteDataWorkspace(archive)->OpenTable(L"RouteInfo")->Search()) {
    // The settings are JSON text inside a field, so they are parsed before the one member is
    // compared.
    const Json settings = Json::Parse(route.Value(L"AnalysisSettings").ToString());
    EXPECT_EQ(settings[L"accumulateAttributeNames"].ToString(), L"[\"Meters\"]");
  }
}

TEST_F(DirectionsUtilities, RouteDataTakesTheDirectionsOfTheLayer) {
  AddStops({"AB", "BC"});
  ASSERT_OK(SolveLayerContext(layer_.get(), messages_));
  const auto engine = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
  const auto output = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
  // The layer names its own directions classes. Creating the outputs under these names is what
  // lets DirectionPoints and DirectionLines find the rows afterwards, and the export take them.
  const DirectionsTableNames names = layer_->GetDirectionsTableNames();
  ASSERT_OK(engine->CreateDirectionFeatureOutputs(names.feature_dataset, names.points, names.lines, &layer_->Context(),
                                                  output));
  ASSERT_OK(engine->GenerateContextDirections(nullptr, &layer_->Context(), nullptr, output, messages_));
  // Counted in the layer before any export, as the measure for what the archive has to contain.
  const int64_t points = layer_->DirectionPoints()->RowCount();
  ASSERT_GE(points, 3);

  const std::filesystem::path archive = folder_.path() / "trip.zip";
  // Needed for the export with directions below, which is refused with kDirectionsNotEnabled while
  // the solver has them switched off.
  Check(Require<Directions>(solver_)->put_DirectionsEnabled(true));
  ASSERT_OK(Export(archive, false, true));
  EXPECT_EQ(test::ReadBackAsServiceRouteData(archive, "route"), points);
  // The same solved layer exported without directions. Its two directions classes are empty, yet
  // must have the same fields and types as the full ones, so that a reader needs no special case.
  const std::filesystem::path bare = folder_.path() / "bare.zip";
  ASSERT_OK(Export(bare));
  EXPECT_EQ(test::ReadBackAsServiceRouteData(bare, "route"), 0);
  const Ref<Workspace> shared = OpenRouteDataWorkspace(archive);
  for (const wchar_t* name : {L"DirectionPoints", L"DirectionLines"}) {
    EXPECT_EQ(test::FieldsWithTypes(*OpenRouteDataWorkspace(bare)->OpenTable(name)),
              test::FieldsWithTypes(*shared->OpenTable(name)))
        << ToUtf8(name);
  }
  const Ref<Table> shared_points = shared->OpenTable(L"DirectionPoints");
  EXPECT_EQ(shared_points->RowCount(), points);
  // The ids are taken from the archive, not from the layer: rows may be numbered anew when copied,
  // and each line must refer to a point that exists beside it.
  std::set<int64_t> point_ids;
  for (const Row& row : shared_points->Search()) point_ids.insert(row.Id());
  const Ref<Table> lines = shared->OpenTable(L"DirectionLines");
  EXPECT_EQ(lines->RowCount(), layer_->DirectionLines()->RowCount());
  for (const Row& row : lines->Search())
    EXPECT_TRUE(point_ids.contains(row.Int64(lines->FindField(L"DirectionPointID"))));
  const Ref<Table> info = shared->OpenTable(L"RouteInfo");
  const Ref<Row> route = info->Search()->Next();
  EXPECT_THAT(ToUtf8(route->Text(info->FindField(L"AnalysisSettings"))),
              ::testing::HasSubstr("\"directionsStyle\":\"RZ Desktop\""));
}

TEST_F(DirectionsUtilities, RouteDataOfClosestFacilitiesHasEachFacilityAndIncidentOfARoute) {
  const Ref<AnalysisMapLayer> closest = MakeLayer(CLSID_RZClosestFacilitySolver, L"Closest");
  const std::filesystem::path archive = folder_.path() / "closest.zip";
  // Overwriting is allowed because the same path is used for both calls, the refused one and the
  // one that writes.
  const auto export_closest = [&] {
    return exporter_->ExportRouteData(closest.get(), PathText(archive), true, TravelMode(), nullptr, false, messages_);
  };
  EXPECT_EQ(export_closest(), kNoRoutesToExport);
  closest->FindClassTable(L"Facilities")->Insert({{L"Shape", town_.Point("AB")}});
  closest->FindClassTable(L"Incidents")->Insert({{L"Shape", town_.Point("BC")}});
  ASSERT_OK(SolveLayerContext(closest.get(), messages_));
  ASSERT_OK(export_closest());
  const Ref<Workspace> shared = OpenRouteDataWorkspace(archive);
  EXPECT_EQ(shared->OpenTable(L"RouteInfo")->RowCount(), 1);
  // One facility and one incident joined by one route: its two ends become the two stops.
  EXPECT_EQ(shared->OpenTable(L"Stops")->RowCount(), 2);
  EXPECT_EQ(test::ReadBackAsServiceRouteData(archive, "closest facility"), 0);
}

// Builds its own layer instead of using the fixture, because it needs the network with hours and
// time zones.
TEST(FleetLayerRouteData, KeepsTheBarriersOfTheSolveAndTheWindowOfAStopWhereTheVanWaitsInUtc) {
  // The van leaves A at 08:00 in New York, and C opens at 13:00, long after the van could be there. A barrier at E
  // only adds a cost.
  const test::TestNetwork town = test::HoursAndFeet();
  const TemporaryFolder folder;
  gp::Environment environment;
  const auto solver = Create<IRZSolver>(CLSID_RZVRPSolver);
  const Ref<IRZContext> pattern = Get(solver, &IRZSolver::CreateContext, town->Describe(), L"Fleet");
  const Ref<IRZContext> context =
      CreateSolverContext(*solver, *CreateWorkspace(PathText(folder.path() / "layers.lms")), *pattern, L"Fleet");
  carto::Map& map = environment.GetMap();
  const Ref<AnalysisMapLayer> fleet = CreateAnalysisMapLayer(
      CreateAnalysisLayerDefinition(*context, L"Fleet", carto::GetDataConnectionFromDataset(*town.network()), map),
      *context, map);
  map.Add(*fleet);
  // A day number in OLE dates, where the fraction is the time: 46000 is 9 December 2025, so 46000
  // + 13.0 / 24 is 13:00 on that day.
  constexpr double kDay = 46000;
  fleet->FindClassTable(L"Depots")->Insert({{L"Shape", town.Point('A')}, {L"Name", L"A"}});
  fleet->FindClassTable(L"Orders")->Insert(
      {{L"Shape", town.Point('C')}, {L"Name", L"C"}, {L"TimeWindowStart", OleDate{kDay + 13.0 / 24}}});
  // Earliest and latest start are equal, which pins the departure to 08:00. With a later start
  // allowed, the van could leave just in time for C and would not have to wait there.
  fleet->FindClassTable(L"Routes")->Insert({{L"Name", L"Van"},
                                            {L"StartDepotName", L"A"},
                                            {L"EndDepotName", L"A"},
                                            {L"EarliestStartTime", OleDate{kDay + 8.0 / 24}},
                                            {L"LatestStartTime", OleDate{kDay + 8.0 / 24}}});
  fleet->FindClassTable(L"Barriers")->Insert({{L"Shape", town.Point('E')}, {L"Name", L"Toll"}, {L"BarrierType", 2}});
  const Ref<Messages> messages = Make<Messages>();
  ASSERT_OK(SolveLayerContext(fleet.get(), messages));
  const std::filesystem::path archive = folder.path() / "fleet.zip";
  const auto exporter = Create<IGPRZDirectionsUtilitiesImpl>(CLSID_GPRZUtilities);
  ASSERT_OK(exporter->ExportRouteData(fleet.get(), PathText(archive), false,
                                      town->Describe()->travel_modes.front().ToJson().ToString(), nullptr, false,
                                      messages));
  // New York is five hours behind UTC in December, so the window's 13:00 is 18:00 in UTC and has
  // to read as 1 PM again in local time. The depot has no window, hence the single entry.
  EXPECT_EQ(test::LocalWindowStarts(archive), std::vector<std::wstring>{L"C 12/9/2025 1:00:00 PM"});
  std::vector<std::wstring> barriers;
  for (Row& row : OpenRouteDataWorkspace(archive)->OpenTable(L"Barriers")->Search())
    barriers.push_back(row.Value(L"Name").ToString() + L" " + row.Value(L"BarrierType").ToString());
  // Name and type together show that the barrier arrives once and still as one of added cost, not
  // as a closed street.
  EXPECT_EQ(barriers, std::vector<std::wstring>{L"Toll 2"});
}

TEST_F(DirectionsUtilities, RouteDataThatARoutingServiceReturnedIsWrittenAsItIs) {
  AddStops({"AB", "BC"});
  ASSERT_OK(SolveLayerContext(layer_.get(), messages_));
  const std::filesystem::path returned = folder_.path() / "returned.zip";
  // The content is no archive at all, so finding the same bytes in the output proves that the file
  // was copied without being opened or rebuilt.
  WriteFile(returned, "the service's archive");
  // The returned file is attached to the table of the Routes class. The layer has a solved result
  // too, so the test also shows which of the two is used.
  ASSERT_OK(
      Create<IRZClassHelper>(CLSID_RZClassHelper)->SetRouteData(layer_->FindClassTable(L"Routes"), PathText(returned)));
  const std::filesystem::path archive = folder_.path() / "trip.zip";
  ASSERT_OK(Export(archive));
  EXPECT_EQ(ReadFile(archive), "the service's archive");
}

TEST_F(DirectionsUtilities, RouteDataReplacesAnArchiveOnlyWhenAllowed) {
  AddStops({"AB", "BC"});
  ASSERT_OK(SolveLayerContext(layer_.get(), messages_));
  const std::filesystem::path archive = folder_.path() / "trip.zip";
  WriteFile(archive, "theirs");
  // Without permission the export fails, adds message 258 and leaves the bytes of the existing
  // file alone.
  EXPECT_EQ(Export(archive), E_FAIL);
  EXPECT_THAT(MessageCodes(), Contains(258));
  EXPECT_EQ(ReadFile(archive), "theirs");
  ASSERT_OK(Export(archive, true));
  EXPECT_EQ(OpenRouteDataWorkspace(archive)->OpenTable(L"RouteInfo")->RowCount(), 1);
  // A folder of that name is no archive to replace.
  std::filesystem::remove(archive);
  std::filesystem::create_directory(archive);
  // A file inside makes the folder's loss visible: the overwrite flag is true in the next call,
  // and still nothing in the folder may be touched.
  WriteFile(archive / "theirs.txt", "theirs");
  EXPECT_EQ(Export(archive, true), E_INVALIDARG);
  EXPECT_EQ(ReadFile(archive / "theirs.txt"), "theirs");
  // Nor is the file of a database, not even where an archive may be replaced.
  const std::filesystem::path database = folder_.path() / "shops.gpkg";
  // This kind of workspace is a single file, so the archive's path can be exactly that of a
  // database.
  CreateWorkspace(PathText(database));
  const std::string kept = ReadFile(database);
  for (const bool overwrite : {false, true}) {
    EXPECT_EQ(Export(database, overwrite), E_FAIL) << overwrite;
    EXPECT_THAT(messages_->All().back().text, ::testing::HasSubstr(L"is the file of the database")) << overwrite;
    // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
    EXPECT_TRUE(ReadFile(database) == kept) << overwrite;
  }
}

TEST_F(DirectionsUtilities, RouteDataRefusesWhatCannotBeShared) {
  const std::filesystem::path archive = folder_.path() / "trip.zip";
  AddStops({"AB", "BC"});
  // Solved first, so that the refusals below come from the argument at fault and not from a lack
  // of routes.
  ASSERT_OK(SolveLayerContext(layer_.get(), messages_));
  Check(Require<Directions>(solver_)->put_DirectionsEnabled(false));
  EXPECT_EQ(Export(archive, false, true), kDirectionsNotEnabled);
  EXPECT_EQ(exporter_->ExportRouteData(nullptr, PathText(archive), false, L"", nullptr, false, messages_),
            E_INVALIDARG);
  EXPECT_EQ(exporter_->ExportRouteData(layer_.get(), L"", false, L"", nullptr, false, messages_), E_INVALIDARG);
  // A lone brace is not valid JSON, so the travel mode is refused although layer and path are
  // good.
  EXPECT_EQ(exporter_->ExportRouteData(layer_.get(), PathText(archive), false, L"{", nullptr, false, messages_),
            E_INVALIDARG);
  const Ref<AnalysisMapLayer> areas = MakeLayer(CLSID_RZServiceAreaSolver, L"Areas");
  EXPECT_EQ(exporter_->ExportRouteData(areas.get(), PathText(archive), false, TravelMode(), nullptr, false, messages_),
            E_INVALIDARG);
  EXPECT_FALSE(std::filesystem::exists(archive));
}

TEST_F(DirectionsUtilities, FastTrafficChecksItsInputs) {
  const auto network = Get(layer_.get(), &IRZContextSource::get_NetworkDataset);
  const Ref<SpatialReference> reference = town_->Describe()->spatial_reference;
  Ref<Table> display;
  // Varies the four arguments under test and holds the others fixed, so that each call below
  // differs from a complete one in a single place.
  const auto build = [&](NetworkDataset* on, SpatialReference* in, std::wstring_view attribute, Ref<Table>* out) {
    return utilities_->BuildFastTrafficLayers(on, attribute, in, 10, L"", out);
  };
  EXPECT_EQ(build(nullptr, reference, L"TrafficIndex", &display), E_INVALIDARG);
  EXPECT_EQ(build(network, nullptr, L"TrafficIndex", &display), E_INVALIDARG);
  EXPECT_EQ(build(network, reference, L"", &display), E_INVALIDARG);
  // As with the directions table, a missing output pointer gives E_POINTER, while unusable inputs
  // give E_INVALIDARG.
  EXPECT_EQ(build(network, reference, L"TrafficIndex", nullptr), E_POINTER);
}

}  // namespace
}  // namespace kovu
