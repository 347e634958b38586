/*
 * Solves closest facility problems through the scripting object on a small street network and
 * compares the results with those of the layer tools, or with rows worked out by hand. A test
 * usually creates the object, loads facilities and incidents, solves, and reads the result's
 * output classes as columns of text. Settings and loads must come before the solve that should use
 * them. A result stands apart from its object, so one test solves the same object twice and reads
 * the first result again.
 */
#include "platform/framework/arrays.h"
#include "tests/travexor/scripting/scripting_project.h"
#include "travexor/interfaces/scripting/insert_cursor.h"
#include "travexor/scripting/closest_facility/closest_facility_result_object.h"
#include "travexor/scripting/closest_facility/closest_facility_solver_object.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

// The scripting methods take plain integers for inputs and outputs, so the scoped enumerators are
// cast once here.
constexpr int32_t kFacilities = static_cast<int32_t>(ClosestFacilityInput::kFacilities);
constexpr int32_t kIncidents = static_cast<int32_t>(ClosestFacilityInput::kIncidents);
constexpr int32_t kBarriers = static_cast<int32_t>(ClosestFacilityInput::kBarriers);
constexpr int32_t kRoutes = static_cast<int32_t>(ClosestFacilityOutput::kRoutes);
constexpr int32_t kIncidentsOut = static_cast<int32_t>(ClosestFacilityOutput::kIncidents);
constexpr int32_t kClosest = static_cast<int32_t>(ClosestFacilityOutput::kClosestFacilities);

using Result = GPRZClosestFacilitySolverResult;

// GoogleTest builds a new fixture for every test, so these tables are created afresh and no test
// sees another's rows.
class ClosestFacilityAgainstTools : public ScriptingProject {
 protected:
  // Facilities beside AB and EF; incidents beside BC, DE and CF. From the middle of one street to that of a
  // neighbouring one takes a minute.
  std::wstring facilities_ = Places(L"Depots", {"AB", "EF"});
  std::wstring incidents_ = Places(L"Calls", {"BC", "DE", "CF"});
};

TEST_F(ClosestFacilityAgainstTools, GivesTheRowsOfTheLayerTools) {
  // The tool takes the cutoff as text and the object below takes it as a number. Both mean 5, and
  // the two must stay equal for the results to be comparable.
  MakeLayer(L"MakeClosestFacilityAnalysisLayer", {{L"cutoff", L"5"}});
  AddLocations(L"Facilities", facilities_);
  AddLocations(L"Incidents", incidents_);
  SolveLayer();

  const auto object = Script<GPRZClosestFacilitySolver>();
  ASSERT_OK(object->put_DefaultCutoff(5.0));
  // The null is the field mappings, which leaves the default ones, and false replaces the rows of
  // the class instead of appending.
  ASSERT_OK(object->Load(kFacilities, OpenTable(facilities_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kIncidents, OpenTable(incidents_), nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));

  // Whole columns are compared, so the rows must also come in the same order as in the layer.
  for (const std::wstring_view field : {L"Name", L"FacilityRank", L"Total_Minutes"}) {
    EXPECT_EQ(Column(*result, kRoutes, field), LayerColumn(L"CFRoutes", field)) << ToUtf8(field);
  }
  for (const std::wstring_view field : {L"Name", L"SourceOID", L"PosAlong", L"SideOfEdge"}) {
    EXPECT_EQ(Column(*result, kIncidentsOut, field), LayerColumn(L"Incidents", field)) << ToUtf8(field);
  }
  // The inputs' IDs are 2, 4 and 6; the classes count from 1.
  EXPECT_EQ(Column(*result, kRoutes, L"IncidentOID"), (std::vector<std::wstring>{L"2", L"4", L"6"}));
  // The incidents beside DE and CF both go to the facility beside EF, which has ID 4.
  EXPECT_EQ(Column(*result, kRoutes, L"FacilityOID"), (std::vector<std::wstring>{L"2", L"4", L"4"}));
  EXPECT_EQ(Column(*result, kIncidentsOut, L"IncidentOID"), (std::vector<std::wstring>{L"2", L"4", L"6"}));
  // Facility 4 ends two routes but is listed once, hence two rows here against three routes.
  EXPECT_EQ(Column(*result, kClosest, L"ORIG_FID"), (std::vector<std::wstring>{L"2", L"4"}));
  EXPECT_EQ(Get(result, &IGPRZResultOutputs::get_Count, kClosest), 2);
  // The routes pick the reached facilities; a query cannot.
  Ref<IGPRZSolverResultSearchCursor> cursor;
  EXPECT_EQ(result->SearchCursor(kClosest, nullptr, L"ORIG_FID = 2", &cursor), E_FAIL);
  // A refused search must leave the caller's pointer null. The same kind of query then works on
  // the incidents, so the refusal belongs to this output and not to queries as such.
  EXPECT_FALSE(cursor);
  EXPECT_OK(result->SearchCursor(kIncidentsOut, nullptr, L"IncidentOID = 2", &cursor));
}

TEST_F(ClosestFacilityAgainstTools, TheScriptsUnitsChangeTheNumbersByExactFactorsOnly) {
  // Builds a new object for each set of units, so nothing carries over between the solves. It uses
  // Check because GoogleTest's fatal assertions cannot stand in a lambda that returns a value.
  const auto solve = [&](Units time, Units distance, double cutoff, double added) {
    const auto object = Script<GPRZClosestFacilitySolver>(time, distance);
    Check(object->put_DefaultCutoff(cutoff));
    Check(object->Load(kFacilities, OpenTable(facilities_), nullptr, false, kNoRowLimit));
    Check(object->Load(kIncidents, OpenTable(incidents_), nullptr, false, kNoRowLimit));
    // The delay is given in the script's time unit, like the cutoff, and sits a quarter of the way
    // along EF.
    Check(object->Load(kBarriers, AddedTime("EF", added, 0.25), nullptr, false, kNoRowLimit));
    return Solve<Result>(*object);
  };
  // Between E and the facility beside EF, the barrier makes the incident beside DE half a minute further from it, 1.5
  // minutes, which the cutoff of 1.25 minutes leaves out. The other two incidents are a minute from a facility.
  const Ref<Result> metric = solve(Units::kMinutes, Units::kKilometers, 1.25, 0.5);
  // The same problem in hours: 1.25 / 60 h is 1.25 minutes and 0.5 / 60 h is half a minute, so the
  // same incident must drop out.
  const Ref<Result> imperial = solve(Units::kHours, Units::kMiles, 1.25 / 60, 0.5 / 60);
  EXPECT_EQ(Column(*metric, kRoutes, L"IncidentOID"), (std::vector<std::wstring>{L"2", L"6"}));
  EXPECT_EQ(Column(*imperial, kRoutes, L"IncidentOID"), Column(*metric, kRoutes, L"IncidentOID"));
  const auto minutes = Column(*metric, kRoutes, L"Total_Minutes");
  // Fatal, because the loop below indexes the other columns by the size of this one.
  ASSERT_THAT(minutes, ElementsAre(L"1", L"1"));
  const auto hours = Column(*imperial, kRoutes, L"Total_Hours");
  const auto kilometers = Column(*metric, kRoutes, L"Total_Kilometers");
  const auto miles = Column(*imperial, kRoutes, L"Total_Miles");
  for (size_t i = 0; i < minutes.size(); ++i) {
    // EXPECT_DOUBLE_EQ allows four units in the last place, so the column texts must carry nearly
    // the full precision of a double. A value rounded for display would fail.
    EXPECT_DOUBLE_EQ(std::stod(hours[i]), std::stod(minutes[i]) / 60);
    EXPECT_DOUBLE_EQ(std::stod(miles[i]), std::stod(kilometers[i]) / 1.609344);
  }
  // The total is named after the script's time unit, and asking for a field that the result lacks
  // throws.
  EXPECT_THROW(Column(*metric, kRoutes, L"Total_Hours"), HrException);
  // Units other than miles and kilometres get a field of their own beside those two.
  const Ref<Result> fine = solve(Units::kSeconds, Units::kMeters, 75, 30);
  EXPECT_EQ(Column(*fine, kRoutes, L"IncidentOID"), Column(*metric, kRoutes, L"IncidentOID"));
  const auto seconds = Column(*fine, kRoutes, L"Total_Seconds");
  const auto meters = Column(*fine, kRoutes, L"Total_Meters");
  ASSERT_EQ(meters.size(), kilometers.size());
  for (size_t i = 0; i < meters.size(); ++i) {
    EXPECT_DOUBLE_EQ(std::stod(seconds[i]), std::stod(minutes[i]) * 60);
    EXPECT_DOUBLE_EQ(std::stod(meters[i]), std::stod(kilometers[i]) * 1000);
  }
  // Kilometres stay available beside the metres, with the very same values as in the metric solve.
  EXPECT_EQ(Column(*fine, kRoutes, L"Total_Kilometers"), kilometers);
}

TEST_F(ClosestFacilityAgainstTools, RoutesNameTheirEndsByTheScriptsIdsAndExportThemAsTheyAreRead) {
  // A table of its own, since this test needs an "ID" text field to tell the script's identifiers
  // from the row numbers.
  const Ref<Table> depots =
      town_.workspace()->CreateTable({L"NamedDepots",
                                      {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
                                       {L"Name", FieldType::kString},
                                       {L"ID", FieldType::kString}}});
  depots->Insert({{L"Shape", town_.Point("AB", 0.5, 5)}, {L"Name", L"AB"}, {L"ID", L"north"}});
  depots->Insert({{L"Shape", town_.Point("EF", 0.5, 5)}, {L"Name", L"EF"}, {L"ID", L"south"}});
  const auto object = Script<GPRZClosestFacilitySolver>();
  // Two facilities for one incident give two routes, so the incident's ID has to appear on both.
  ASSERT_OK(object->put_NumberOfFacilitiesToFind(2));
  ASSERT_OK(object->Load(kFacilities, depots.get(), nullptr, false, kNoRowLimit));
  // The cursor's fields are named as a script may write them, in any case.
  Ref<IGPRZSolverInsertCursor> cursor;
  ASSERT_OK(object->InsertCursor(kIncidents, Make<StringArray>(std::vector<std::wstring>{L"SHAPE@XY", L"name", L"ID"}),
                                 false, &cursor));
  int32_t id = 0;
  // The values follow the order of the field names given to InsertCursor: point, name, ID.
  ASSERT_OK(cursor->InsertRow({town_.Point("BC", 0.5, 5), L"BC", L"call 7"}, &id));
  // The row has to be in the class before the solve, while the cursor is still held.
  ASSERT_OK(cursor->Flush());
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));

  EXPECT_THAT(Column(*result, kIncidentsOut, L"ID"), ElementsAre(L"call 7"));
  EXPECT_THAT(Column(*result, kIncidentsOut, L"Name"), ElementsAre(L"BC"));
  EXPECT_THAT(Column(*result, kRoutes, L"FacilityID"), ElementsAre(L"north", L"south"));
  EXPECT_THAT(Column(*result, kRoutes, L"IncidentID"), ElementsAre(L"call 7", L"call 7"));
  // The rows of the new table are numbered 1 and 2, so the numeric IDs differ visibly from "north"
  // and "south".
  EXPECT_THAT(Column(*result, kRoutes, L"FacilityOID"), ElementsAre(L"1", L"2"));
  // The last part of the path names the table inside the GeoPackage file.
  const std::wstring out = PathText(folder_.path() / "out.gpkg") + L"/Routes";
  ASSERT_OK(result->Export(kRoutes, out));
  const Ref<Table> exported = OpenTable(out);
  std::vector<std::wstring> ends;
  // Reads the exported table back from disk, so the ends of a route must survive as stored fields
  // and not just in the result's cursor.
  for (const Row& row : exported->Search()) {
    ends.push_back(row.Text(exported->FieldIndex(L"IncidentID")) + L" - " +
                   row.Text(exported->FieldIndex(L"FacilityID")) + L" " +
                   row.Text(exported->FieldIndex(L"FacilityOID")));
  }
  EXPECT_THAT(ends, ElementsAre(L"call 7 - north 1", L"call 7 - south 2"));
}

TEST_F(ClosestFacilityAgainstTools, AnEarlierResultKeepsItsRowsWhenTheObjectSolvesAgain) {
  const auto object = Script<GPRZClosestFacilitySolver>();
  ASSERT_OK(object->Load(kFacilities, OpenTable(facilities_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kIncidents, OpenTable(Places(L"First", {"BC"})), nullptr, false, kNoRowLimit));
  const Ref<Result> first = Solve<Result>(*object);
  // Taken before the object changes, so that the comparison after the second solve shows whether
  // the first result shares rows with it.
  const auto before = Everything(*first, {kIncidentsOut, kRoutes, kClosest});
  // True appends: the one incident loaded first stays and three more join it, which makes four
  // routes.
  ASSERT_OK(object->Load(kIncidents, OpenTable(incidents_), nullptr, true, kNoRowLimit));
  const Ref<Result> second = Solve<Result>(*object);
  EXPECT_EQ(Everything(*first, {kIncidentsOut, kRoutes, kClosest}), before);
  EXPECT_EQ(Get(first, &IGPRZResultOutputs::get_Count, kRoutes), 1);
  EXPECT_EQ(Get(second, &IGPRZResultOutputs::get_Count, kRoutes), 4);
  // Both tables number their BC row 2, so the ID appears twice. These are IDs of input rows, and
  // they are unique only within one table.
  EXPECT_EQ(Column(*second, kRoutes, L"IncidentOID"), (std::vector<std::wstring>{L"2", L"2", L"4", L"6"}));
}

TEST_F(ClosestFacilityAgainstTools, ATimeOfDayEndsTheRoutesWhenTheScriptSaysSo) {
  const auto object = Script<GPRZClosestFacilitySolver>();
  ASSERT_OK(object->Load(kFacilities, OpenTable(facilities_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kIncidents, OpenTable(incidents_), nullptr, false, kNoRowLimit));
  // Reads the setting from the solver at the moment of the call, so it shows what the latest solve
  // passed on.
  const auto usage = [&] {
    return Get(Require<IRZTimeAwareSolverSettings>(object->solver()), &IRZTimeAwareSolverSettings::get_TimeOfDayUsage);
  };
  // Without a time of day any usage solves, and none is used.
  ASSERT_OK(object->put_TimeOfDayUsage(7));
  ASSERT_TRUE(Get(Solve<Result>(*object), &IGPRZSolverResult::get_SolveSucceeded));
  EXPECT_EQ(usage(), TimeOfDayUsage::kNotUsed);

  // With a time of day set, the usage 7 that was accepted above now matters, and the solve is
  // refused. The setter does not check the value; the solve does.
  ASSERT_OK(object->put_TimeOfDay(Variant(OleDate{46000.5})));
  Ref<IGPRZSolverResult> refused;
  EXPECT_EQ(object->Solve(&refused), E_UNEXPECTED);
  ASSERT_OK(object->put_TimeOfDayUsage(1));
  ASSERT_TRUE(Get(Solve<Result>(*object), &IGPRZSolverResult::get_SolveSucceeded));
  // Usage 1 makes the given time, noon on day 46000, the end of the routes.
  EXPECT_EQ(usage(), TimeOfDayUsage::kEndTime);
  std::wstring helper, task;
  ASSERT_OK(object->get_ServiceTaskNames(&helper, &task));
  EXPECT_EQ(helper + L" " + task, L"asyncClosestFacility FindClosestFacilities");
}

TEST_F(ClosestFacilityAgainstTools, DescribesItsRoutesWhenAsked) {
  const auto object = Script<GPRZClosestFacilitySolver>();
  // Asked for before the solve, as the directions are part of what the solve produces.
  ASSERT_OK(object->put_ReturnDirections(true));
  ASSERT_OK(object->Load(kFacilities, OpenTable(facilities_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kIncidents, OpenTable(incidents_), nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));
  // A lower bound instead of an exact count, so the wording or splitting of directions may change
  // without failing the test.
  EXPECT_GT(Get(result, &IGPRZResultOutputs::get_Count, static_cast<int32_t>(ClosestFacilityOutput::kDirections)), 3);
  EXPECT_GT(Get(result, &IGPRZResultOutputs::get_Count, static_cast<int32_t>(ClosestFacilityOutput::kDirectionLines)),
            0);
}

TEST_F(ClosestFacilityAgainstTools, KeepsItsSettingsWithinBounds) {
  const auto object = Script<GPRZClosestFacilitySolver>();
  EXPECT_EQ(object->put_DefaultCutoff(-1.0), E_FAIL);
  // Text that reads as a number is converted, so the getter gives 15.0.
  ASSERT_OK(object->put_DefaultCutoff(Variant(L"15")));
  EXPECT_EQ(Get(object, &IGPRZClosestFacilitySolver::get_DefaultCutoff).ToDouble(), 15.0);
  EXPECT_EQ(object->put_NumberOfFacilitiesToFind(-1), E_FAIL);
  EXPECT_EQ(object->put_TravelDirection(2), E_INVALIDARG);
  // The refused value 2 has left the setting at 1. No put of it has succeeded before, so this is
  // also the initial value.
  EXPECT_EQ(Get(object, &IGPRZClosestFacilitySolver::get_TravelDirection), 1);
  EXPECT_EQ(Get(object, &IGPRZClosestFacilitySolver::get_RouteShapeType), 3);
  // The error codes differ by setting: E_FAIL for the cutoff and the facility count, E_INVALIDARG
  // for the direction, E_UNEXPECTED here. Scripts may see them, so they are checked one by one.
  EXPECT_EQ(object->put_RouteShapeType(4), E_UNEXPECTED);
  const Ref<Table> incidents = FindMember<Table>(Get(object->context(), &IRZContext::get_Classes), L"Incidents");
  // The class has its "ID" field as soon as the object is set up, before any load.
  EXPECT_GE(incidents->FindField(L"ID"), 0);
}

}  // namespace
}  // namespace kovu::test
