/*
 * Drives a route solver through its scripting interface and checks the rows, units, exports and
 * locate settings that come out. The usual path is to make a solver, load tables into its numbered
 * input classes, solve, and read the result by column or from an exported table. Locate settings
 * are put in place before the Load that should feel them, and the stops are loaded again after a
 * change, before the next solve. Where a setting is refused, several tests compare the settings as
 * JSON text before and after, to show that nothing of it was kept.
 */
#include <limits>

#include "platform/framework/json.h"
#include "platform/framework/number_text.h"
#include "platform/framework/property_set.h"
#include "platform/geometry/geometry.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/geoprocessing/list_values.h"
#include "tests/travexor/scripting/scripting_project.h"
#include "travexor/scripting/route/route_result_object.h"
#include "travexor/scripting/route/route_solver_object.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

// Load, Export and SetLocateSettingsOverrides are given plain integers, so the enumerators are
// cast once here. Inputs and outputs are numbered by separate enums, which is why stops need two
// constants: kStops goes into Load, kStopsOut into Column and Export.
constexpr int32_t kStops = static_cast<int32_t>(RouteInput::kStops);
constexpr int32_t kBarriers = static_cast<int32_t>(RouteInput::kBarriers);
constexpr int32_t kRoutes = static_cast<int32_t>(RouteOutput::kRoutes);
constexpr int32_t kStopsOut = static_cast<int32_t>(RouteOutput::kStops);

// Adds a reader of barrier statuses to the shared fixture, from which the street network `town_`
// and the working folder `folder_` come.
class RouteAgainstTools : public ScriptingProject {
 protected:
  /// The result gives no barriers: they are read from the context that it solved.
  static std::vector<int32_t> BarrierStatuses(const GPRZRouteSolverResult& result) {
    const Ref<Table> barriers = FindMember<Table>(Get(result.context(), &IRZContext::get_Classes), L"Barriers");
    // Holds one entry for each row, in the order of the search. A table without rows gives an
    // empty vector, so the size also tells how many barriers the analysis held.
    std::vector<int32_t> statuses;
    for (const Row& row : barriers->Search()) statuses.push_back(row.Int(barriers->FieldIndex(L"Status")));
    return statuses;
  }
};

// Sends one table of places through the layer tools and through the script object, then compares
// the two column by column, so neither side needs expected numbers written here.
TEST_F(RouteAgainstTools, GivesTheRowsOfTheLayerTools) {
  const std::wstring places = Places(L"Places", {"AB", "EF", "DE"});
  MakeLayer(L"MakeRouteAnalysisLayer");
  AddLocations(L"Stops", places);
  SolveLayer();

  const Ref<GPRZRouteSolver> route = Script<GPRZRouteSolver>();
  ASSERT_OK(route->Load(kStops, OpenTable(places), nullptr, false, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> result = Solve<GPRZRouteSolverResult>(*route);

  // Values are compared as text, whatever the field's type, and the field's name is added to a
  // failure because all the fields share this one line.
  for (const std::wstring_view field : {L"Name", L"Sequence", L"SourceID", L"SourceOID", L"PosAlong", L"SideOfEdge"}) {
    EXPECT_EQ(Column(*result, kStopsOut, field), LayerColumn(L"Stops", field)) << ToUtf8(field);
  }
  for (const std::wstring_view field : {L"Name", L"Total_Minutes"}) {
    EXPECT_EQ(Column(*result, kRoutes, field), LayerColumn(L"Routes", field)) << ToUtf8(field);
  }
  // ORIG_FID carries the ids of the input rows. These go up in twos here, so a result that merely
  // counted its stops as 1, 2, 3 would fail.
  EXPECT_THAT(Column(*result, kStopsOut, L"ORIG_FID"), ElementsAre(L"2", L"4", L"6"));
}

// Solves the same problem twice, with the units of the script and of the barrier's added time
// changed together. The route must stay the same, and its totals may differ by the conversion
// factor alone.
TEST_F(RouteAgainstTools, TheScriptsUnitsChangeTheNumbersByExactFactorsOnly) {
  const std::wstring places = Places(L"Places", {"AD", "BC"});
  // A new solver for each call keeps inputs of one solve out of the other. Check stands in for the
  // fatal assertions because those of gtest return no value, and this lambda returns a result.
  const auto solve = [&](Units time, Units distance, double added) {
    const Ref<GPRZRouteSolver> route = Script<GPRZRouteSolver>(time, distance);
    Check(route->Load(kStops, OpenTable(places), nullptr, false, kNoRowLimit));
    Check(route->Load(kBarriers, AddedTime("AB", added), nullptr, false, kNoRowLimit));
    return Solve<GPRZRouteSolverResult>(*route);
  };
  // From the middle of AD to that of BC is two minutes by AB, where 0.75 minutes more still beat three by D and E.
  const Ref<GPRZRouteSolverResult> metric = solve(Units::kMinutes, Units::kKilometers, 0.75);
  // The same barrier in hours: 0.75 / 60 = 0.0125. Were it still read as minutes, the total would
  // come to about 2.01 minutes instead of 2 + 0.75 = 2.75.
  const Ref<GPRZRouteSolverResult> imperial = solve(Units::kHours, Units::kMiles, 0.75 / 60);
  EXPECT_DOUBLE_EQ(Value(*metric, kRoutes, L"Total_Minutes"), 2.75);
  EXPECT_DOUBLE_EQ(Value(*imperial, kRoutes, L"Total_Hours"), 2.75 / 60);
  // A solver set to hours still reports Total_Minutes beside Total_Hours, and that value is not
  // scaled.
  EXPECT_DOUBLE_EQ(Value(*imperial, kRoutes, L"Total_Minutes"), 2.75);
  // A mile is exactly 1.609344 kilometres, so dividing the metric total by it must give the
  // imperial one to within floating-point rounding.
  EXPECT_DOUBLE_EQ(Value(*imperial, kRoutes, L"Total_Miles"), Value(*metric, kRoutes, L"Total_Kilometers") / 1.609344);
  EXPECT_EQ(BarrierStatuses(*metric).size(), 1u);
}

// One solver solves twice, with a stop added in between. The first result is exported after the
// second solve, so rows shared between the results would show up as wrong values in the first
// export.
TEST_F(RouteAgainstTools, ExportsWhatTheScriptSeesAndEachSolveKeepsItsOwnRows) {
  const std::wstring places = Places(L"Places", {"AB", "EF"});
  const Ref<GPRZRouteSolver> route = Script<GPRZRouteSolver>(Units::kHours);
  ASSERT_OK(route->Load(kStops, OpenTable(places), nullptr, false, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> first = Solve<GPRZRouteSolverResult>(*route);
  // The `true` adds to the stops already loaded, where `false` replaces them. The second route
  // therefore runs AB, EF, DE and takes 3 minutes instead of 2.
  ASSERT_OK(route->Load(kStops, OpenTable(Places(L"More", {"DE"})), nullptr, true, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> second = Solve<GPRZRouteSolverResult>(*route);

  const std::wstring out = PathText(folder_.path() / "out.gpkg");
  ASSERT_OK(first->Export(kStopsOut, out + L"/FirstStops"));
  ASSERT_OK(first->Export(kRoutes, out + L"/FirstRoutes"));
  ASSERT_OK(second->Export(kRoutes, out + L"/SecondRoutes"));
  // Opens the exported table anew by its path, so the checks see what was written to the file and
  // not what the result holds in memory.
  const auto exported = [&](std::wstring_view table, std::wstring_view field) {
    const Ref<Table> rows = OpenTable(out + L"/" + std::wstring(table));
    std::vector<std::wstring> column;
    for (const Row& row : rows->Search()) column.push_back(row.Text(rows->FieldIndex(field)));
    return column;
  };
  EXPECT_THAT(exported(L"FirstStops", L"ORIG_FID"), ElementsAre(L"2", L"4"));
  // A negative index means that there is no such field: StopOID must not reach the exported table.
  EXPECT_LT(OpenTable(out + L"/FirstStops")->FindField(L"StopOID"), 0);
  // Two minutes in the script's hours, 2 / 60. The expected number goes through FormatDouble
  // because the column is read as text.
  EXPECT_THAT(exported(L"FirstRoutes", L"Total_Hours"), ElementsAre(FormatDouble(2.0 / 60)));
  EXPECT_THAT(exported(L"SecondRoutes", L"Total_Hours"), ElementsAre(FormatDouble(3.0 / 60)));
  EXPECT_THAT(exported(L"FirstRoutes", L"LastStopOID"), ElementsAre(L"4"));
  // The ids belong to each input table: EF is row 4 of Places, while DE is row 2 of More, so the
  // longer route ends with the smaller id.
  EXPECT_THAT(exported(L"SecondRoutes", L"LastStopOID"), ElementsAre(L"2"));
}

TEST_F(RouteAgainstTools, ExportsInTheOutputCoordinateSystemOfItsEnvironment) {
  const Ref<SpatialReference> mercator = SpatialReference::FromCode(3857);
  const auto route = Make<GPRZRouteSolver>();
  // Initialize is called directly here, because the output coordinate system has to be handed over
  // in the environment's property set.
  ASSERT_OK(
      route->Initialize(town_.network(), PropertySet::Of({{L"outputCoordinateSystem", Variant(mercator)}}), nullptr));
  ASSERT_OK(route->Load(kStops, OpenTable(Places(L"Places", {"AB", "EF"})), nullptr, false, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> result = Solve<GPRZRouteSolverResult>(*route);
  const std::wstring out = PathText(folder_.path() / "out.gpkg") + L"/Stops";
  ASSERT_OK(result->Export(kStopsOut, out));
  const Ref<Table> exported = OpenTable(out);
  EXPECT_EQ(exported->GetSpatialReference()->FactoryCode(), 3857);
  // Projecting changes the geometry it is called on, so the expected point is a copy. It is the
  // middle of AB, 5 m to the side, where the input row lies.
  Ref<Geometry> expected = town_.Point("AB", 0.5, 5)->Copy();
  expected->Project(mercator);
  const Vertex stop = exported->GetRow(1)->Shape()->Vertices().front();
  // The stop keeps the place of its input row, not the place on the street where it was located.
  EXPECT_NEAR(stop.x, expected->Vertices().front().x, 1e-6);
  EXPECT_NEAR(stop.y, expected->Vertices().front().y, 1e-6);
}

TEST_F(RouteAgainstTools, AClassWithLocateSettingsOfItsOwnIsLocatedByThem) {
  const std::wstring places = Places(L"Places", {"AB", "EF"});
  const Ref<GPRZRouteSolver> route = Script<GPRZRouteSolver>();
  // The places lie 5 m beside their streets: 4 m of search leave the stops unlocated, the barriers not.
  ASSERT_OK(route->SetLocateSettingsOverrides(kStops, nullptr, true, 4, Units::kMeters));
  ASSERT_OK(route->Load(kStops, OpenTable(places), nullptr, false, kNoRowLimit));
  ASSERT_OK(route->Load(kBarriers, OpenTable(places), nullptr, false, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> result = Solve<GPRZRouteSolverResult>(*route);
  EXPECT_THAT(Column(*result, kStopsOut, L"Status"), ElementsAre(L"1", L"1"));
  // The barriers come from the same table, 5 m off, and are located (status 0), so the 4 m limit
  // did not spread from the stops to another class.
  EXPECT_THAT(BarrierStatuses(*result), ElementsAre(0, 0));

  // Back to the object's own settings.
  ASSERT_OK(route->SetLocateSettingsOverrides(kStops, nullptr, true, kNoToleranceSet, Units::kUnknown));
  ASSERT_OK(route->Load(kStops, OpenTable(places), nullptr, false, kNoRowLimit));
  // The solver keeps its inputs between solves. Loading an empty table with `false` clears the
  // barriers, which would otherwise lie at the very places of the stops.
  ASSERT_OK(route->Load(kBarriers, OpenTable(Places(L"None", {})), nullptr, false, kNoRowLimit));
  EXPECT_THAT(Column(*Solve<GPRZRouteSolverResult>(*route), kStopsOut, L"Status"), ElementsAre(L"0", L"0"));
  // kUnknown was accepted above beside kNoToleranceSet; beside a tolerance of 4 the call has to
  // fail.
  EXPECT_EQ(route->SetLocateSettingsOverrides(static_cast<int32_t>(RouteInput::kPolylineBarriers), nullptr, true, 4,
                                              Units::kUnknown),
            E_FAIL);
}

TEST_F(RouteAgainstTools, LocateSettingsInJsonCarryTheOverridesBothWays) {
  const std::wstring places = Places(L"Places", {"AB", "EF"});
  const Ref<GPRZRouteSolver> route = Script<GPRZRouteSolver>();
  // Taken before any override is set, so that putting it back later describes a state without
  // overrides.
  const std::wstring plain = Get(route, &IGPRZSolver::get_LocateSettingsJson);
  ASSERT_OK(route->SetLocateSettingsOverrides(kStops, nullptr, true, 4, Units::kMeters));
  const std::wstring overridden = Get(route, &IGPRZSolver::get_LocateSettingsJson);
  EXPECT_NE(overridden.find(L"overrides"), std::wstring::npos) << ToUtf8(overridden);

  // The plain settings remove the override; the overridden ones bring it back.
  ASSERT_OK(route->put_LocateSettingsJson(plain));
  EXPECT_EQ(Get(route, &IGPRZSolver::get_LocateSettingsJson), plain);
  ASSERT_OK(route->Load(kStops, OpenTable(places), nullptr, false, kNoRowLimit));
  // Equal text alone would not show that the settings work, so the stops are located again: 0
  // without the 4 m override, and 1 below once it is back.
  EXPECT_THAT(Column(*Solve<GPRZRouteSolverResult>(*route), kStopsOut, L"Status"), ElementsAre(L"0", L"0"));
  ASSERT_OK(route->put_LocateSettingsJson(overridden));
  EXPECT_EQ(Get(route, &IGPRZSolver::get_LocateSettingsJson), overridden);
  ASSERT_OK(route->Load(kStops, OpenTable(places), nullptr, false, kNoRowLimit));
  EXPECT_THAT(Column(*Solve<GPRZRouteSolverResult>(*route), kStopsOut, L"Status"), ElementsAre(L"1", L"1"));

  Json missing = Json::Parse(plain);
  Json settings = missing[L"default"];
  settings.Remove(L"tolerance");
  missing.Set(L"default", settings);
  EXPECT_EQ(route->put_LocateSettingsJson(missing.ToString()), E_FAIL);
  EXPECT_NE(ErrorDescription(E_FAIL).find(L"\"tolerance\" key is missing"), std::wstring::npos);
  EXPECT_EQ(route->put_LocateSettingsJson(L"{not json"), E_FAIL);
  // Both refused documents must leave the settings last accepted, overrides included.
  EXPECT_EQ(Get(route, &IGPRZSolver::get_LocateSettingsJson), overridden);
  // A document of no settings, as a script's null becomes, is refused as one without "default" is.
  for (const wchar_t* nothing : {L"null", L" null ", L"5"}) {
    EXPECT_EQ(route->put_LocateSettingsJson(nothing), E_FAIL) << ToUtf8(nothing);
    EXPECT_EQ(ErrorDescription(E_FAIL),
              L"The locate settings were not applied because the \"default\" key is missing.");
  }
  EXPECT_EQ(Get(route, &IGPRZSolver::get_LocateSettingsJson), overridden);
}

// Locate settings carry no tolerance that is no number or infinite: they would be written and then refused.
TEST_F(RouteAgainstTools, AToleranceThatIsNegativeOrNoFiniteNumberIsRefused) {
  const Ref<GPRZRouteSolver> route = Script<GPRZRouteSolver>();
  const std::wstring before = Get(route, &IGPRZSolver::get_LocateSettingsJson);
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Minus infinity gets the message for negative values, not the one for values that are not
  // finite. NaN is not less than zero in any comparison, so it gets the second message.
  const struct {
    double tolerance;
    const wchar_t* message;
  } cases[] = {
      {-1.0, L"Search tolerance value cannot be negative."},
      {-kInfinity, L"Search tolerance value cannot be negative."},
      {std::numeric_limits<double>::quiet_NaN(), L"Value must be a finite number."},
      {kInfinity, L"Value must be a finite number."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tolerance);
    EXPECT_EQ(route->put_SearchTolerance(c.tolerance), E_FAIL);
    EXPECT_EQ(ErrorDescription(E_FAIL), c.message);
    // The override takes the same bad values and must give the same messages as the property, so
    // the two ways in cannot drift apart.
    EXPECT_EQ(route->SetLocateSettingsOverrides(kStops, nullptr, true, c.tolerance, Units::kMeters), E_FAIL);
    EXPECT_EQ(ErrorDescription(E_FAIL), c.message);
  }
  // What stays can be written and read back.
  EXPECT_EQ(Get(route, &IGPRZSolver::get_LocateSettingsJson), before);
  ASSERT_OK(route->put_LocateSettingsJson(before));
}

TEST_F(RouteAgainstTools, LocateSettingsThatAreRefusedChangeNothing) {
  const std::wstring places = Places(L"Places", {"AB", "EF"});
  const Ref<GPRZRouteSolver> route = Script<GPRZRouteSolver>();
  ASSERT_OK(route->SetLocateSettingsOverrides(kStops, nullptr, true, 4, Units::kMeters));
  const std::wstring before = Get(route, &IGPRZSolver::get_LocateSettingsJson);
  const Json settings = Json::Parse(before);
  // A list naming a source that the network does not have; it is the part that makes both
  // documents below fail.
  Json unknown_source = Json::Array();
  unknown_source.Add(Json::Object().Set(L"name", L"Footpaths"));

  // Each is refused only after a part of it could have been taken: the default's values before its sources, and the
  // default before an override's sources.
  Json default_refused = settings;
  Json section = default_refused[L"default"];
  section.Set(L"tolerance", 7.0).Set(L"allowAutoRelocate", false).Set(L"sources", unknown_source);
  default_refused.Set(L"default", section);
  Json override_refused = settings;
  section = override_refused[L"default"];
  // The new default is valid in itself, so the refusal can come from the Barriers override alone.
  override_refused.Set(L"default", section.Set(L"tolerance", 7.0));
  // This replaces the whole overrides section, and with it the stops' 4 meters. If any of the
  // document were applied, the stops would lose their override.
  override_refused.Set(L"overrides", Json::Object().Set(L"Barriers", Json::Object().Set(L"sources", unknown_source)));

  for (const Json& refused : {default_refused, override_refused}) {
    EXPECT_EQ(route->put_LocateSettingsJson(refused.ToString()), E_FAIL) << ToUtf8(refused.ToString());
    EXPECT_EQ(ErrorDescription(E_FAIL), L"The following source names are not valid: \"Footpaths\"");
    EXPECT_EQ(Get(route, &IGPRZSolver::get_LocateSettingsJson), before);
  }
  // The stops still have their own 4 meters, which the default 5000 does not override.
  ASSERT_OK(route->Load(kStops, OpenTable(places), nullptr, false, kNoRowLimit));
  // The places lie 5 m off their streets, so status 1 proves that the 4 m limit still holds;
  // either the refused 7 or the default 5000 would have located them.
  EXPECT_THAT(Column(*Solve<GPRZRouteSolverResult>(*route), kStopsOut, L"Status"), ElementsAre(L"1", L"1"));
}

TEST_F(RouteAgainstTools, SearchSourcesChooseTheStreetsThatStopsLieOn) {
  const Ref<GPRZRouteSolver> route = Script<GPRZRouteSolver>();
  // Builds the two-column table that the setters take: the name of a source, then a query that
  // narrows its rows, empty for no narrowing.
  const auto table = [](std::vector<gp::ValueTable::Row> rows) {
    const auto sources = Make<gp::ValueTable>(2);
    sources->rows = std::move(rows);
    return sources;
  };
  EXPECT_EQ(route->put_SearchSources(table({})), E_FAIL);
  // Names that differ only in case count as the same source given twice.
  EXPECT_EQ(route->put_SearchSources(table({{L"Streets", L""}, {L"STREETS", L""}})), E_FAIL);
  EXPECT_EQ(route->put_SearchSources(table({{L"Rivers", L""}, {L"Streets", L""}, {L"Lakes", L""}})), E_FAIL);
  // The message lists every unknown name in the order given and passes over the valid one between
  // them.
  EXPECT_EQ(ErrorDescription(E_FAIL), L"The following source names are not valid: \"Rivers\", \"Lakes\"");

  ASSERT_OK(route->put_SearchSources(table({{L"Streets", L"Name = 'AB'"}})));
  EXPECT_EQ(Get(route, &IGPRZSolver::get_SearchSources)->rows,
            (std::vector<gp::ValueTable::Row>{{L"Streets", L"Name = 'AB'"}}));
  EXPECT_EQ(route->put_SearchQuery(table({})), E_FAIL);
  // Beside EF, but only AB may be searched.
  const std::wstring places = Places(L"Places", {"EF", "AB"});
  ASSERT_OK(route->Load(kStops, OpenTable(places), nullptr, false, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> result = Solve<GPRZRouteSolverResult>(*route);
  const auto on = Column(*result, kStopsOut, L"SourceOID");
  // Both stops must lie on the same street, though one was placed beside EF. Comparing them with
  // each other avoids writing down AB's id.
  EXPECT_EQ(on.at(0), on.at(1));

  // The stops' own sources win over the object's.
  ASSERT_OK(route->SetLocateSettingsOverrides(kStops, table({{L"Streets", L"Name = 'EF'"}}), true, kNoToleranceSet,
                                              Units::kUnknown));
  ASSERT_OK(route->Load(kStops, OpenTable(places), nullptr, false, kNoRowLimit));
  const auto now = Column(*Solve<GPRZRouteSolverResult>(*route), kStopsOut, L"SourceOID");
  EXPECT_EQ(now.at(0), now.at(1));
  // Equal ids again would also fit a search still limited to AB; that they differ from the earlier
  // ones shows the stops moved to EF.
  EXPECT_NE(now.at(0), on.at(0));
}

}  // namespace
}  // namespace kovu::test
