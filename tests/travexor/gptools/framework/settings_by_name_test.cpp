/*
 * Writes solver settings by name through a properties helper and checks what reads back, which is
 * often a normalized form of what was written. A table of cases drives one test that runs for each
 * solver class. The other tests attach the helper to a route layer and check that the writes reach
 * the layer's solver and tables, that restriction usages translate between keywords and numbers,
 * and that directions are set through a helper of their own. Several expectations depend on the
 * order of the writes.
 */
#include "platform/framework/arrays.h"
#include "tests/travexor/gptools/framework/route_layer_fixture.h"
#include "travexor/base/value_text.h"
#include "travexor/gptools/helpers/properties/solver_property_sets.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/properties_helper.h"
#include "travexor/interfaces/solver_kinds.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;
using Helper = IRZSolverPropertiesHelperImpl;

// One setting with the value to write and the value that should read back.
struct Case {
  /// Null for every solver.
  Guid solver;
  const wchar_t* name;
  Variant written;
  /// Empty when it is what was written.
  Variant read;
};

// The fraction .375 is 9/24 of a day, so 9:00; a setting that dropped the time would not read back
// equal.
constexpr OleDate kMorning{46000.375};

/// The values are not the defaults, and are all written before any is read.
std::vector<Case> Cases() {
  // The first Guid is left null on purpose: the filter in the test keeps its rows for whichever
  // solver is running.
  const Guid all, route = CLSID_RZRouteSolver, closest = CLSID_RZClosestFacilitySolver,
                  area = CLSID_RZServiceAreaSolver, matrix = CLSID_RZODCostMatrixSolver, fleet = CLSID_RZVRPSolver,
                  allocation = CLSID_RZLocationAllocationSolver;
  // Row order matters where one setting changes another. The fleet's time window factor is written
  // as Low, but the value 2.5 after it turns it into Custom; the transit value 3 reads back as
  // 10.0 because High is written after it. Keywords are taken in lower case and returned in
  // capitals, and some settings also take a number or a Boolean. The text A;B stays one item: two
  // items would be shown as [A|B].
  return {
      {all, L"Impedance", L"Meters"},
      {all, L"Restrictions", Make<StringArray>(std::vector<std::wstring>{L"Toll", L"Height"}), L"[Toll|Height]"},
      {all, L"Accumulators", L"A;B", L"[A;B]"},
      {all, L"UTurns", L"allow_dead_ends_only", L"ALLOW_DEAD_ENDS_ONLY"},
      {all, L"IgnoreInvalidLocations", L"HALT", false},
      {all, L"UseHierarchy", true, L"USE_HIERARCHY"},
      {all, L"NetworkBuildHash", 77},
      {all, L"SolverOverrides", L"{\"Depth\":3}"},
      {all, L"TimeOfDay", kMorning},
      {all, L"TimeZoneUsage", L"utc", L"UTC"},
      {route, L"TimeZoneUsageForTimeFields", true, L"UTC"},
      {route, L"TimeOfDayUsage", 2, L"START_TIME"},
      {route, L"FindBestSequence", L"FIND_BEST_ORDER"},
      {route, L"OrderingType", L"PRESERVE_LAST"},
      {route, L"UseTimeWindows", true, L"USE_TIMEWINDOWS"},
      {route, L"StartTime", kMorning},
      {route, L"RoutesShape", L"true_lines", L"TRUE_LINES_WITHOUT_MEASURES"},
      {closest, L"TimeOfDayUsage", L"END_TIME"},
      {closest, L"TravelDirection", L"TRAVEL_FROM"},
      {closest, L"DefaultTargetFacilityCount", L"3", 3},
      {closest, L"DefaultCutoff", 15, 15.0},
      {closest, L"CFRoutesShape", L"STRAIGHT_LINES"},
      {matrix, L"DefaultTargetDestinationCount", 3.0, 3},
      {matrix, L"DefaultCutoff", 7.5},
      {matrix, L"ODLinesShape", L"NO_LINES"},
      {area, L"TravelDirection", L"TRAVEL_TO"},
      {area, L"TimeOfDayUsage", 0, L"END_TIME"},
      {area, L"DefaultBreaks", 7.5, L"[7.5]"},
      {area, L"ServiceAreaPolygons", L"DETAILED_POLYS"},
      {area, L"ServiceAreaPolygonType", 1, L"DISKS"},
      {area, L"MergeSimilarRanges", L"MERGE"},
      {area, L"ExclusionSources", L"Ferries", L"[Ferries]"},
      {area, L"TrimPolygons", L"NO_TRIM_POLYS"},
      {area, L"TrimDistance", L"20 Feet"},
      {area, L"ServiceAreaLines", L"TRUE_LINES_WITHOUT_MEASURES", L"TRUE_LINES"},
      {area, L"ServiceAreaLinesType", L"NON_OVERLAP"},
      {area, L"SplitLinesAtBreaks", L"SPLIT"},
      {area, L"IncludeNetworkSourceFields", true, L"LINES_SOURCE_FIELDS"},
      {fleet, L"TimeZoneUsageForTimeFields", L"UTC"},
      {fleet, L"TimeFieldUnits", L"Hours"},
      {fleet, L"DistanceFieldUnits", L"decimeters", L"Decimeters"},
      {fleet, L"DefaultDate", OleDate{46000}},
      {fleet, L"TimeWindowViolationPenaltyFactor", L"Low", L"Custom"},
      {fleet, L"TimeWindowViolationPenaltyFactorValue", 2.5},
      {fleet, L"ExcessTransitTimePenaltyFactorValue", 3, 10.0},
      {fleet, L"ExcessTransitTimePenaltyFactor", L"High"},
      {fleet, L"VRPRoutesShape", L"STRAIGHT_LINES"},
      {fleet, L"SpatialClustering", L"NO_CLUSTER"},
      {allocation, L"TravelDirection", L"DEMAND_TO_FACILITY"},
      {allocation, L"ProblemType", L"MAXIMIZE_CAPACITATED_COVERAGE"},
      {allocation, L"DefaultTargetFacilityCount", 4},
      {allocation, L"DefaultCutoff", 9, 9.0},
      {allocation, L"ImpedanceTransformation", L"POWER"},
      {allocation, L"ImpedanceParameter", 2, 2.0},
      {allocation, L"TargetMarketShare", 35.0},
      {allocation, L"DefaultCapacity", 12.0},
      {allocation, L"LALinesShape", L"NO_LINES"},
  };
}

/// The type and the text, with an array as its items in brackets.
std::pair<VarType, std::wstring> Shown(const Variant& value) {
  // Arrays are given the type of a text, so that a row can state the expected list as plain text
  // such as [Toll|Height].
  if (const auto names = As<StringArray>(value.GetObject())) return {VT_BSTR, L"[" + Join(*names, L"|") + L"]"};
  // Shows the first number only and needs at least one, which suits the single break of 7.5 in the
  // table.
  if (const auto numbers = As<DoubleArray>(value.GetObject())) return {VT_BSTR, Format(L"[{}]", (*numbers)[0])};
  // The type is part of the comparison, so a count written as the text 3 must come back as a
  // number, and 15 as the double 15.0.
  return {value.Type(), FormatVariantAsText(value)};
}

// Accepts a solver or a whole layer; the helper has to be initialized with one before its settings
// can be used.
Ref<Helper> HelperOf(IUnknown* object) {
  const auto helper = Create<Helper>(CLSID_RZSolverPropertiesHelper);
  Check(helper->Initialize(object));
  return helper;
}

class EverySolver : public ::testing::TestWithParam<Guid> {};

TEST_P(EverySolver, ReadsBackEachSettingAndTakesEachOfItsKeywords) {
  // Skips a solver whose class is not registered, where creating it could not succeed.
  if (!FindClass(GetParam())) GTEST_SKIP() << "The module has no such solver.";
  const auto solver = Create<IRZSolver>(GetParam());
  const Ref<Helper> helper = HelperOf(solver);
  std::vector<Case> cases = Cases();
  // Leaves the rows for every solver and those for this one, so a name that several solvers share,
  // such as DefaultCutoff, occurs once.
  std::erase_if(cases, [&](const Case& row) { return !row.solver.IsNull() && row.solver != GetParam(); });
  for (const Case& row : cases) EXPECT_OK(helper->SetPropertyValue(row.name, row.written)) << row.name;
  for (const Case& row : cases) {
    EXPECT_EQ(Shown(Get(helper, &Helper::GetPropertyValue, row.name)),
              Shown(row.read.IsEmpty() ? row.written : row.read))
        << row.name;
  }
  // Works in the other direction, from the solver's own set of properties to the table: a property
  // without a row, or with two, fails the count below.
  const Ref<PropertySet> shown = KindPropertySet(*solver);
  for (const auto& [name, value] : *shown) {
    // Only the solvers whose inputs have time fields keep this one.
    if (name == L"TimeZoneUsageForTimeFields") continue;
    EXPECT_EQ(std::ranges::count(cases, name, [](const Case& row) { return std::wstring(row.name); }), 1) << name;
    EXPECT_TRUE(value.IsText() || value.IsNumber()) << name;
    // Null for a setting that has no fixed keywords, which the loop condition allows for.
    const Ref<StringArray> keywords = Get(helper, &Helper::GetPropertyValueList, name);
    for (size_t i = 0; keywords && i < keywords->size(); ++i) {
      // Overwrites the values from the table, so this has to follow the loop that reads them back.
      // Each keyword offered must be accepted and returned exactly as listed.
      EXPECT_OK(helper->SetPropertyValue(name, (*keywords)[i])) << name;
      EXPECT_EQ(Get(helper, &Helper::GetPropertyValue, name).ToString(), (*keywords)[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SettingsByName, EverySolver,
                         ::testing::Values(CLSID_RZRouteSolver, CLSID_RZClosestFacilitySolver,
                                           CLSID_RZODCostMatrixSolver, CLSID_RZServiceAreaSolver, CLSID_RZVRPSolver,
                                           CLSID_RZLocationAllocationSolver));

// Zero, a negative distance and a unit of time are each refused, and the earlier 250 Feet must
// survive every refusal.
TEST(SettingsByName, ARefusedTrimDistanceLeavesTheTrimAsItWas) {
  const Ref<Helper> helper = HelperOf(Create<IRZSolver>(CLSID_RZServiceAreaSolver));
  // Stops the test on failure, since the comparisons below mean nothing without this starting
  // value.
  ASSERT_OK(helper->SetPropertyValue(L"TrimDistance", L"250 Feet"));
  for (const wchar_t* text : {L"0 Meters", L"-5 Kilometers", L"5 Minutes"}) {
    EXPECT_EQ(helper->SetPropertyValue(L"TrimDistance", text), E_INVALIDARG) << text;
    EXPECT_EQ(Get(helper, &Helper::GetPropertyValue, L"TrimDistance").ToString(), L"250 Feet") << text;
  }
}

using LayerSettings = test::RouteLayerFixture;

TEST_F(LayerSettings, ReachTheSolverAndItsClasses) {
  const Ref<Helper> helper = HelperOf(layer_);
  // The mode is written as JSON under a function's name and read back as an object under
  // TravelMode.
  EXPECT_OK(helper->SetPropertyValue(L"RZ_FUNC_APPLY_TRAVEL_MODE",
                                     town_->schema().FindTravelMode(L"Driving Distance")->ToJson().ToString()));
  EXPECT_EQ(Require<TravelMode>(Get(helper, &Helper::GetPropertyValue, L"TravelMode").GetObject())->name,
            L"Driving Distance");
  EXPECT_OK(helper->SetPropertyValue(L"Accumulators", L"Minutes"));
  // The layer's own Routes table has both fields straight after the writes; nothing is solved in
  // between.
  for (const wchar_t* field : {L"Total_Meters", L"Total_Minutes"})
    EXPECT_GE(layer_->FindClassTable(L"Routes")->FindField(field), 0);
  EXPECT_OK(helper->SetPropertyValue(L"OrderingType", L"PRESERVE_FIRST"));
  // Read from the layer's solver itself and not through the helper, which shows that the write
  // went all the way.
  EXPECT_FALSE(Get(Require<IRZRouteSolver>(solver_), &IRZRouteSolver::get_PreserveLastStop));
  EXPECT_THAT(*Require<LongArray>(Get(helper, &Helper::GetPropertyValue, L"MaxValueForHierarchy").GetObject()),
              ElementsAre(1, 2));

  // Setting names are matched by case, although keywords are not: UTurns refuses SOMETIMES, while
  // uturns takes the same value and returns S_OK. A number is fine for UTurns but not for
  // IgnoreInvalidLocations, and SolverName cannot be written at all.
  const std::tuple<const wchar_t*, Variant, HRESULT> refusals[] = {
      {L"UTurns", L"SOMETIMES", E_INVALIDARG}, {L"UTurns", 3, S_OK},
      {L"uturns", L"SOMETIMES", S_OK},         {L"IgnoreInvalidLocations", 1, E_INVALIDARG},
      {L"Impedance", 1, E_INVALIDARG},         {L"Restrictions", 1, E_INVALIDARG},
      {L"TimeOfDay", L"8:00", E_INVALIDARG},   {L"SolverName", L"Mine", E_NOTIMPL},
  };
  for (const auto& [name, value, code] : refusals) EXPECT_EQ(helper->SetPropertyValue(name, value), code) << name;
  // Comes last because the failed call also detaches the helper: after it, even a valid impedance
  // gives E_FAIL.
  EXPECT_EQ(helper->Initialize(nullptr), E_INVALIDARG);
  EXPECT_EQ(helper->SetPropertyValue(L"Impedance", L"Meters"), E_FAIL);
}

TEST_F(LayerSettings, RestrictionUsagesGoByKeyword) {
  const Ref<Helper> helper = HelperOf(layer_);
  // Writes under height and reads under Height, so each use also shows that the attribute's name
  // is found whatever its case.
  const auto written = [&](const wchar_t* parameter, const Variant& value) {
    EXPECT_OK(helper->SetAttributeParameterValue(L"Parameters", L"height", parameter, value));
    return Get(helper, &Helper::GetAttributeParameterValue, L"Parameters", L"Height", parameter);
  };
  EXPECT_THAT(*Get(helper, &Helper::GetParameterAttributeNames, L"Parameters"), ::testing::Contains(L"Toll"));
  EXPECT_THAT(*Get(helper, &Helper::GetAttributeParameterNames, L"Parameters", L"Height"),
              ElementsAre(L"Restriction Usage", L"Vehicle Height"));
  EXPECT_EQ(Get(helper, &Helper::GetAttributeParameterType, L"Parameters", L"Height", L"Vehicle Height"), VT_R8);
  EXPECT_EQ(Get(helper, &Helper::GetAttributeParameterValueList, L"Parameters", L"Toll", L"Restriction Usage")->size(),
            7);
  // Nothing has been written for Toll, so this is the usage that the network itself brings.
  EXPECT_EQ(Get(helper, &Helper::GetAttributeParameterValue, L"Parameters", L"Toll", L"Restriction Usage"),
            L"AVOID_HIGH");
  EXPECT_EQ(written(L"Restriction Usage", L"prefer_low"), L"PREFER_LOW");
  // The solver stores the number behind the keyword, here 0.8 for PREFER_LOW; the helper
  // translates it back on reading.
  EXPECT_EQ(Get(Settings(), &IRZSolverDefinition::get_AttributeParameterValue, L"Height", L"Restriction Usage"), 0.8);
  // No keyword stands for 3.0, so the number itself comes back.
  EXPECT_EQ(written(L"Restriction Usage", 3.0), 3.0);
  EXPECT_EQ(written(L"Vehicle Height", 5.0), 5.0);
  // The first argument has to name the Parameters group; another name is refused even when
  // attribute and parameter exist.
  EXPECT_EQ(helper->SetAttributeParameterValue(L"Other", L"Height", L"Vehicle Height", 1), E_INVALIDARG);
}

TEST_F(LayerSettings, DirectionsHaveAHelperOfTheirOwn) {
  // The value of this property is itself a helper, with its own setting names and its own error
  // codes.
  const auto helper =
      Require<Helper>(Get(HelperOf(layer_), &Helper::GetPropertyValue, L"StreetDirectionsProperties").GetObject());
  // These values are compared directly with what was written, so each must come back in the same
  // form, including the null spatial reference.
  const std::pair<const wchar_t*, Variant> settings[] = {
      {L"LengthUnits", L"Yards"},
      {L"TimeAttribute", L"Minutes"},
      {L"Language", L"en"},
      {L"StyleName", L"RZ Campus"},
      {L"OutputType", L"SUMMARYONLY"},
      {L"Enabled", true},
      {L"OutputSpatialReference", Variant::Null()},
  };
  for (const auto& [name, value] : settings) {
    EXPECT_OK(helper->SetPropertyValue(name, value)) << name;
    EXPECT_EQ(Get(helper, &Helper::GetPropertyValue, name), value) << name;
  }
  // Yards, written as text through the helper, arrives at the layer's solver as a unit.
  EXPECT_EQ(
      Get(Require<IRZSolverDirectionsDefinition>(solver_), &IRZSolverDirectionsDefinition::get_DirectionsLengthUnits),
      Units::kYards);
  // An unknown keyword gives E_FAIL here, where the main helper returns E_INVALIDARG.
  EXPECT_EQ(helper->SetPropertyValue(L"OutputType", L"BRIEF"), E_FAIL);
  // A name in the wrong case gives S_FALSE, which counts as success, so a caller that tests only
  // for failure does not notice it.
  EXPECT_EQ(helper->SetPropertyValue(L"language", L"en"), S_FALSE);
  EXPECT_THAT(*Get(helper, &Helper::GetPropertyValueList, L"StyleName"), ::testing::Contains(L"RZ Desktop"));
}

}  // namespace
}  // namespace kovu
