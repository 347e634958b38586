/*
 * Solves service areas through the scripting object on a small street network and compares its
 * rows with those of the layer tools, or with numbers worked out by hand. Each test makes its own
 * solver object, sets breaks, loads facilities and reads the polygons, facilities or lines of the
 * result by integer output code. Costs follow the units that the script chose, so several tests
 * solve the same problem in two units and compare the numbers by the factor between them. The last
 * test solves nothing successfully: it pins the default settings and the refusals.
 */
#include <limits>
#include <utility>

#include "tests/travexor/scripting/scripting_project.h"
#include "travexor/interfaces/scripting/insert_cursor.h"
#include "travexor/scripting/service_area/service_area_result_object.h"
#include "travexor/scripting/service_area/service_area_solver_object.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

// Load, InsertCursor and the result's readers take plain int32_t codes, so the enumerators are
// cast once here. Input and output both have a kFacilities, hence the separate kFacilitiesOut
// below.
constexpr int32_t kFacilities = static_cast<int32_t>(ServiceAreaInput::kFacilities);
constexpr int32_t kBarriers = static_cast<int32_t>(ServiceAreaInput::kBarriers);
constexpr int32_t kPolygons = static_cast<int32_t>(ServiceAreaOutput::kPolygons);
constexpr int32_t kFacilitiesOut = static_cast<int32_t>(ServiceAreaOutput::kFacilities);
constexpr int32_t kLines = static_cast<int32_t>(ServiceAreaOutput::kLines);

using Result = GPRZServiceAreaSolverResult;

class ServiceAreaAgainstTools : public ScriptingProject {
 protected:
  // The initializer runs after the base class is constructed, so each test starts with the table
  // ready. The FacilityOID values expected below show that its two rows have the IDs 2 and 4, not
  // 1 and 2.
  std::wstring facilities_ = Places(L"Depots", {"AB", "EF"});
};

TEST_F(ServiceAreaAgainstTools, GivesTheRowsOfTheLayerTools) {
  // The cutoffs must equal the break values given to the object below, 1 and 2, or the two sets of
  // polygons would differ for a reason that has nothing to do with scripting.
  MakeLayer(L"MakeServiceAreaAnalysisLayer", {{L"cutoffs", L"1;2"}});
  AddLocations(L"Facilities", facilities_);
  SolveLayer();

  const auto object = Script<GPRZServiceAreaSolver>();
  ASSERT_OK(object->put_BreakValues(Make<DoubleArray>(std::vector{1.0, 2.0})));
  ASSERT_OK(object->Load(kFacilities, OpenTable(facilities_), nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));

  // Each field is compared as a whole column, so the order of the rows counts too. The field's
  // name is printed on a mismatch, since the two columns alone do not tell it.
  for (const std::wstring_view field : {L"Name", L"FromBreak", L"ToBreak", L"FacilityID"}) {
    EXPECT_EQ(Column(*result, kPolygons, field), LayerColumn(L"SAPolygons", field)) << ToUtf8(field);
  }
  // Two facilities with two breaks each make four polygons. FacilityOID names the row of the
  // script's own input, so it repeats 2 and 4 rather than counting the facilities 1 and 2.
  EXPECT_EQ(Column(*result, kPolygons, L"FacilityOID"), (std::vector<std::wstring>{L"2", L"2", L"4", L"4"}));
  EXPECT_EQ(Column(*result, kFacilitiesOut, L"FacilityOID"), (std::vector<std::wstring>{L"2", L"4"}));
  // Each polygon carries its facility's own fields, but not the facility's input ID twice over.
  EXPECT_EQ(Column(*result, kPolygons, L"Name_1"), (std::vector<std::wstring>{L"AB", L"AB", L"EF", L"EF"}));
  // A polygon has a Name of its own, so the facility's Name arrives as Name_1. FacilityOID would
  // get a numbered twin in the same way if the facility's copy were carried along; the two checks
  // after Name_1 rule that out.
  const std::vector<std::wstring> fields = Get(result, &IGPRZResultOutputs::get_FieldNames, kPolygons)->Items();
  EXPECT_THAT(fields, testing::Contains(L"Name_1"));
  EXPECT_THAT(fields, testing::Not(testing::Contains(testing::StartsWith(L"FacilityOID_"))));
  EXPECT_THAT(fields, testing::Contains(L"FacilityOID").Times(1));
}

// Polygons of similar ranges merged across facilities belong to no one facility, and carry none of their fields.
TEST_F(ServiceAreaAgainstTools, MergedPolygonsCarryNoFieldsOfAFacility) {
  const auto object = Script<GPRZServiceAreaSolver>();
  ASSERT_OK(object->put_BreakValues(Make<DoubleArray>(std::vector{1.0, 2.0})));
  // With 2 the polygons are merged across facilities; the default is 1, as the settings test at
  // the end checks.
  ASSERT_OK(object->put_PolygonsForMultipleFacilities(2));
  ASSERT_OK(object->Load(kFacilities, OpenTable(facilities_), nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));
  const std::vector<std::wstring> fields = Get(result, &IGPRZResultOutputs::get_FieldNames, kPolygons)->Items();
  for (const wchar_t* facility_field : {L"Name_1", L"Breaks", L"AdditionalTime", L"AdditionalDistance"}) {
    EXPECT_THAT(fields, testing::Not(testing::Contains(facility_field)));
  }
  // The polygon's own fields stay, FacilityID among them, although the merged rows belong to no
  // single facility.
  EXPECT_THAT(fields, testing::IsSupersetOf({L"Name", L"FacilityID", L"FromBreak", L"ToBreak"}));
  // The fields are those of the solve that made the polygons, not of a setting changed after it.
  ASSERT_OK(object->put_PolygonsForMultipleFacilities(1));
  // The result has to remember the setting it was solved with. If it asked the solver object for
  // it, the facility's fields would appear here after the change to 1.
  EXPECT_EQ(Get(result, &IGPRZResultOutputs::get_FieldNames, kPolygons)->Items(), fields);
}

TEST_F(ServiceAreaAgainstTools, TheScriptsUnitsChangeTheNumbersByExactFactorsOnly) {
  // Breaks and the added time are both read in the given time unit, so a caller converts them
  // together. Check stands in for ASSERT_OK because GoogleTest's fatal assertions need a function
  // that returns void, and this lambda returns the result.
  const auto solve = [&](Units time, Units distance, std::vector<double> breaks, double added) {
    const auto object = Script<GPRZServiceAreaSolver>(time, distance);
    Check(object->put_BreakValues(Make<DoubleArray>(std::move(breaks))));
    Check(object->Load(kFacilities, OpenTable(facilities_), nullptr, false, kNoRowLimit));
    Check(object->Load(kBarriers, AddedTime("BC", added, 0.25), nullptr, false, kNoRowLimit));
    return Solve<Result>(*object);
  };
  const Ref<Result> metric = solve(Units::kMinutes, Units::kKilometers, {1.5, 3}, 0.5);
  // The same problem in hours: 1.5 minutes become 0.025, 3 become 0.05, and the barrier's half
  // minute is divided by 60 as well.
  const Ref<Result> imperial = solve(Units::kHours, Units::kMiles, {1.5 / 60, 3.0 / 60}, 0.5 / 60);
  const auto count = [](const Ref<Result>& result) { return Get(result, &IGPRZResultOutputs::get_Count, kPolygons); };
  ASSERT_EQ(count(metric), 4);
  ASSERT_EQ(count(imperial), 4);
  // Within a facility the outer polygon comes first: AB has the ranges 1.5 to 2.75 and 0 to 1.5,
  // then EF has 1.5 to 2.5 and 0 to 1.5.
  const auto from = Column(*metric, kPolygons, L"FromBreak");
  const auto to = Column(*metric, kPolygons, L"ToBreak");
  // The larger disks end where the town does: beside AB at 2.75 minutes, where the barrier's half minute on BC meets
  // the way round by E and F on CF; beside EF at A, 2.5 minutes away.
  EXPECT_THAT(to, ElementsAre(L"2.75", L"1.5", L"2.5", L"1.5"));
  for (size_t i = 0; i < from.size(); ++i) {
    // The comparison allows a few units in the last place, so the column's text must carry a
    // double's full precision. 2.75 minutes, for instance, must read back as 2.75 / 60 hours.
    EXPECT_DOUBLE_EQ(std::stod(Column(*imperial, kPolygons, L"FromBreak")[i]), std::stod(from[i]) / 60);
    EXPECT_DOUBLE_EQ(std::stod(Column(*imperial, kPolygons, L"ToBreak")[i]), std::stod(to[i]) / 60);
  }
  // The barrier's half minute on BC is the same in either units, and shrinks what the facility beside AB reaches.
  const auto area = [](const Ref<Result>& result) {
    // Rows 0 and 1 are the two polygons of the facility beside AB, by the order checked above, so
    // their sum is all that this facility reaches.
    const auto rows = result->ReadOutput(kPolygons);
    return rows.shapes.at(0)->Area() + rows.shapes.at(1)->Area();
  };
  EXPECT_DOUBLE_EQ(area(imperial), area(metric));
  // A third solve with no added time gives the larger area to compare with. Without it the
  // equality above would also hold if the barrier were ignored in both units.
  EXPECT_LT(area(metric), area(solve(Units::kMinutes, Units::kKilometers, {1.5, 3}, 0)));
  // The long numbers are matched by their start: 2.75 / 60 is 0.0458333... and 2.5 / 60 is
  // 0.0416666..., whose last printed digits are no concern here. 1.5 / 60 is 0.025 and is matched
  // whole.
  EXPECT_THAT(Column(*imperial, kPolygons, L"Name"),
              ElementsAre(testing::StartsWith(L"AB : 0.025 - 0.045833"), L"AB : 0 - 0.025",
                          testing::StartsWith(L"EF : 0.025 - 0.041666"), L"EF : 0 - 0.025"));
}

TEST_F(ServiceAreaAgainstTools, LinesGiveTheTravelModesTimeAndDistanceThoughTheScriptAccumulatesNothing) {
  const auto object = Script<GPRZServiceAreaSolver>(Units::kMinutes, Units::kKilometers);
  // Output type 0 asks for lines in place of polygons.
  ASSERT_OK(object->put_OutputType(0));
  ASSERT_OK(object->put_BreakValues(Make<DoubleArray>(std::vector{1.5})));
  ASSERT_OK(object->Load(kFacilities, OpenTable(facilities_), nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  // The loop below would pass without checking a thing if there were no lines, hence the strict
  // test for more than none.
  ASSERT_GT(Get(result, &IGPRZResultOutputs::get_Count, kLines), 0);
  const auto minutes = Column(*result, kLines, L"ToCumul_Minutes");
  const auto from = Column(*result, kLines, L"FromCumul_Kilometers");
  const auto to = Column(*result, kLines, L"ToCumul_Kilometers");
  const auto miles = Column(*result, kLines, L"ToCumul_Miles");
  for (size_t i = 0; i < to.size(); ++i) {
    // std::stod throws on an empty text, so empty cells have to end the test here with the number
    // of the row.
    ASSERT_FALSE(minutes[i].empty() || from[i].empty() || to[i].empty() || miles[i].empty()) << i;
    EXPECT_GT(std::stod(to[i]), std::stod(from[i])) << i;
    // Both columns come from one solve: a line that ends at 1.609344 kilometers must say 1 mile,
    // whatever distance unit the script chose.
    EXPECT_DOUBLE_EQ(std::stod(miles[i]), std::stod(to[i]) / 1.609344) << i;
  }
}

// Each attribute that the script accumulates gets its two fields, in its spelling and in the script's units.
TEST_F(ServiceAreaAgainstTools, LinesGiveEachAccumulatedAttributeInTheScriptsUnits) {
  const struct {
    std::vector<std::wstring> given;
    Units time_units;
    std::wstring suffix;  ///< Of the fields of the travel mode's attribute that give the same costs.
    std::wstring field;
    // Multiplies the travel mode's column to give the accumulated one: miles times 1.609344 are
    // kilometers, and minutes times 1 / 60 are hours. It is 1 where both columns have the same
    // unit.
    double factor;
  } cases[] = {
      {{L"Meters"}, Units::kMinutes, L"Kilometers", L"Cumul_Meters_Kilometers", 1},
      {{L"meters"}, Units::kMinutes, L"Miles", L"Cumul_Meters_Kilometers", 1.609344},
      {{L"Minutes", L"minutes"}, Units::kHours, L"Minutes", L"Cumul_Minutes_Hours", 1.0 / 60},
  };
  for (const auto& [given, time_units, suffix, field, factor] : cases) {
    const auto object = Script<GPRZServiceAreaSolver>(time_units, Units::kKilometers);
    ASSERT_OK(object->put_OutputType(0));
    ASSERT_OK(object->put_AccumulateAttributeNames(Make<StringArray>(given)));
    // The break stays 1.5 minutes in every case; where the script works in hours it is written as
    // 0.025.
    ASSERT_OK(
        object->put_BreakValues(Make<DoubleArray>(std::vector{1.5 * (time_units == Units::kHours ? 1.0 / 60 : 1)})));
    ASSERT_OK(object->Load(kFacilities, OpenTable(facilities_), nullptr, false, kNoRowLimit));
    const Ref<Result> result = Solve<Result>(*object);
    const std::vector<std::wstring> names = Get(result, &IGPRZResultOutputs::get_FieldNames, kLines)->Items();
    EXPECT_THAT(names, testing::IsSupersetOf({L"From" + field, L"To" + field})) << field;
    // The third case names one attribute twice in different letter case. Counting without regard
    // to case shows that the attribute still gets one field, not a second one in the other
    // spelling.
    EXPECT_EQ(std::ranges::count_if(names, [&](const std::wstring& name) { return EqualsNoCase(name, L"To" + field); }),
              1);
    for (const wchar_t* end : {L"From", L"To"}) {
      const auto accumulated = Column(*result, kLines, end + field);
      // The parentheses matter: end and the literal are both plain pointers, which cannot be
      // added, so the literal has to join the std::wstring first.
      const auto plain = Column(*result, kLines, end + (L"Cumul_" + suffix));
      ASSERT_EQ(accumulated.size(), plain.size());
      ASSERT_FALSE(accumulated.empty()) << field;
      for (size_t i = 0; i < accumulated.size(); ++i) {
        ASSERT_FALSE(accumulated[i].empty() || plain[i].empty()) << end << field << i;
        EXPECT_NEAR(std::stod(accumulated[i]), std::stod(plain[i]) * factor, 1e-9) << end << field << i;
      }
    }
  }
}

TEST_F(ServiceAreaAgainstTools, AnEarlierResultKeepsItsRowsWhenTheObjectSolvesAgain) {
  const auto object = Script<GPRZServiceAreaSolver>();
  ASSERT_OK(object->put_BreakValues(Make<DoubleArray>(std::vector{1.0})));
  ASSERT_OK(object->Load(kFacilities, OpenTable(Places(L"First", {"AB"})), nullptr, false, kNoRowLimit));
  const Ref<Result> first = Solve<Result>(*object);
  const auto before = Everything(*first, {kFacilitiesOut, kPolygons});
  // With true the rows join the one already loaded, so the object now holds three facilities. One
  // break each makes the three polygons counted at the end, against one in the first result.
  ASSERT_OK(object->Load(kFacilities, OpenTable(facilities_), nullptr, true, kNoRowLimit));
  const Ref<Result> second = Solve<Result>(*object);
  EXPECT_EQ(Everything(*first, {kFacilitiesOut, kPolygons}), before);
  EXPECT_EQ(Get(first, &IGPRZResultOutputs::get_Count, kPolygons), 1);
  EXPECT_EQ(Get(second, &IGPRZResultOutputs::get_Count, kPolygons), 3);
}

TEST_F(ServiceAreaAgainstTools, AFacilitysOwnBreaksAreInTheScriptsUnits) {
  const Ref<Table> depots = CreateMemoryWorkspace(L"Depots")->CreateTable(
      {L"Depots",
       {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
        {L"Name", FieldType::kString},
        {L"Breaks", FieldType::kString}}});
  depots->Insert({{L"Shape", town_.Point("AB", 0.5, 5)}, {L"Name", L"AB"}, {L"Breaks", L"0.025 0.05"}});
  // This depot's Breaks stay unset, so the solver's own break value applies to it: 0.1 hours, or
  // six minutes.
  depots->Insert({{L"Shape", town_.Point("EF", 0.5, 5)}, {L"Name", L"EF"}});
  const auto object = Script<GPRZServiceAreaSolver>(Units::kHours);
  ASSERT_OK(object->put_BreakValues(Make<DoubleArray>(std::vector{0.1})));
  ASSERT_OK(object->Load(kFacilities, depots, nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  // 1.5 and 3 minutes beside AB, the six minutes of the default beside EF; the larger disks end where the town does,
  // 2.5 minutes from either.
  EXPECT_THAT(Column(*result, kPolygons, L"Name"),
              ElementsAre(testing::StartsWith(L"AB : 0.025 - 0.041666"), L"AB : 0 - 0.025",
                          testing::StartsWith(L"EF : 0 - 0.041666")));
  // The output repeats the breaks as the script wrote them, in hours, and gives an empty text for
  // the depot that had none.
  EXPECT_THAT(Column(*result, kFacilitiesOut, L"Breaks"), ElementsAre(L"0.025 0.05", L""));
  // Inside the analysis the same list is held in minutes: 0.025 and 0.05 hours become 1.5 and 3.
  // Reading the class itself shows the conversion that the output hides.
  const auto inside = FindMember<Table>(Get(object->context(), &IRZContext::get_Classes), L"Facilities");
  EXPECT_EQ(inside->GetRow(1)->Text(inside->FieldIndex(L"Breaks_Minutes")), L"1.5 3");

  // An insert cursor takes the same list of breaks as a text.
  Ref<IGPRZSolverInsertCursor> cursor;
  // With false the cursor's rows take the place of the loaded ones: the solve after it gives
  // polygons of AB and none of EF.
  ASSERT_OK(object->InsertCursor(
      kFacilities, Make<StringArray>(std::vector<std::wstring>{L"SHAPE@", L"Name", L"Breaks"}), false, &cursor));
  int32_t id = 0;
  ASSERT_OK(cursor->InsertRow({Variant(town_.Point("AB", 0.5, 5)), Variant(L"AB"), Variant(L"0.025 0.05")}, &id));
  cursor = nullptr;  // letting go loads the row
  const Ref<Result> inserted = Solve<Result>(*object);
  EXPECT_THAT(Column(*inserted, kPolygons, L"Name"),
              ElementsAre(testing::StartsWith(L"AB : 0.025 - 0.041666"), L"AB : 0 - 0.025"));
}

TEST_F(ServiceAreaAgainstTools, KeepsItsSettingsWithinBounds) {
  const auto object = Script<GPRZServiceAreaSolver>();
  EXPECT_THAT(Get(object, &IGPRZServiceAreaSolver::get_BreakValues)->Items(), ElementsAre(5, 10, 15));
  EXPECT_EQ(Get(object, &IGPRZServiceAreaSolver::get_PolygonsForMultipleFacilities), 1);
  EXPECT_EQ(Get(object, &IGPRZServiceAreaSolver::get_OutputType), 1);
  EXPECT_EQ(Get(object, &IGPRZServiceAreaSolver::get_PolygonDetail), 1);
  ASSERT_OK(object->put_PolygonDetail(2));
  ASSERT_OK(object->put_OutputType(2));
  EXPECT_EQ(Get(object, &IGPRZServiceAreaSolver::get_PolygonDetail), 2);
  ASSERT_OK(object->put_OutputType(0));
  int32_t detail = 0;
  // The detail can be read while polygons are asked for, even after it was set to 2. Once the
  // output type is 0 the getter fails instead of giving a stale value.
  EXPECT_EQ(object->get_PolygonDetail(&detail), E_UNEXPECTED);
  // A distance that is no number or infinite changes nothing, as a negative one does, where it would have switched
  // trimming off or trimmed by a distance that no polygon can be drawn with.
  const std::pair<double, const wchar_t*> refused[] = {
      {-1.0, L"Value cannot be negative."},
      {std::numeric_limits<double>::quiet_NaN(), L"Value must be a finite number."},
      {std::numeric_limits<double>::infinity(), L"Value must be a finite number."},
  };
  for (const auto& [distance, message] : refused) {
    EXPECT_EQ(object->put_PolygonTrimDistance(distance), E_FAIL);
    EXPECT_EQ(ErrorDescription(E_FAIL), message);
    EXPECT_TRUE(Get(Require<IRZServiceAreaSolver>(object->solver()), &IRZServiceAreaSolver::get_TrimOuterPolygon));
    EXPECT_EQ(Get(object, &IGPRZServiceAreaSolver::get_PolygonTrimDistance), 100);
  }
  // Zero is accepted where a negative distance is not: it switches trimming off and leaves the
  // stored distance at 100.
  ASSERT_OK(object->put_PolygonTrimDistance(0));
  EXPECT_FALSE(Get(Require<IRZServiceAreaSolver>(object->solver()), &IRZServiceAreaSolver::get_TrimOuterPolygon));
  EXPECT_EQ(Get(object, &IGPRZServiceAreaSolver::get_PolygonTrimDistance), 100);
  EXPECT_EQ(object->put_TravelDirection(2), E_INVALIDARG);
  EXPECT_EQ(object->put_BreakValues(nullptr), E_INVALIDARG);
  // A break that reaches nothing is refused, not dropped; the breaks before stay.
  for (const double below : {-5.0, 0.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(object->put_BreakValues(Make<DoubleArray>(std::vector{below, 3.0})), E_INVALIDARG) << below;
    EXPECT_EQ(ErrorDescription(E_INVALIDARG), L"Every break value must be greater than zero.");
    EXPECT_THAT(Get(object, &IGPRZServiceAreaSolver::get_BreakValues)->Items(), ElementsAre(5, 10, 15));
  }
  // So is one that the script wrote into the array that it gave, at the solve.
  const Ref<DoubleArray> given = Make<DoubleArray>(std::vector{2.0, 3.0});
  ASSERT_OK(object->put_BreakValues(given));
  // The solver shares the array with the script, so this write reaches it after the setter has
  // checked the values. That is why Solve has to check them again.
  given->Edit()[0] = -5;
  ASSERT_OK(object->Load(kFacilities, OpenTable(facilities_), nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> result;
  EXPECT_EQ(object->Solve(&result), E_INVALIDARG);
  EXPECT_EQ(ErrorDescription(E_INVALIDARG), L"Every break value must be greater than zero.");
}

}  // namespace
}  // namespace kovu::test
