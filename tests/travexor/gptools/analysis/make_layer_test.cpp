/*
 * Runs the tools that make network analysis layers against a small test network and checks what
 * ends up in the saved project. A typical test passes keywords as text through MakeLayer or Run,
 * then reads solver properties back by getter with Saved, whose optional second argument names the
 * layer; without it the layer "L" is read. Refusals are checked the other way round, through the
 * outcome's message codes and the message left on the parameter at fault. Runs in one test share
 * one project, so a later run needs another layer name or the overwrite flag that Run takes as its
 * third argument.
 */
#include "platform/framework/arrays.h"
#include "platform/network/travel_mode.h"
#include "tests/travexor/gptools/analysis/town_project.h"
#include "travexor/gptools/analysis/make_layer/service_area_layer_tool.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/module/exports.h"

namespace kovu::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;
using MakeLayerTools = TownProject;
using Common = IRZSolverDefinition;
using Time = IRZTimeAwareSolverSettings;
using Route = IRZRouteSolver;
using Closest = IRZClosestFacilitySolver;
using Matrix = IRZODCostMatrixSolver;
using Allocation = IRZLocationAllocationSolver;
using Area = IRZServiceAreaSolver;

// The text form of kThatTime. Both name the same moment, so a change to one needs the same change
// to the other, or the tests that save a time of day fail.
constexpr wchar_t kSixInTheMorning[] = L"2026-03-14T06:00";
constexpr double kThatTime = 46095.25;

// The mode and the sequence keyword are given in lower case on purpose. The mode still has to be
// found, and it is saved under the network's own spelling, "Driving Distance", with "Meters" as
// the impedance that comes with it.
TEST_F(MakeLayerTools, ARouteLayerKeepsItsTravelModeAndKeywords) {
  ASSERT_SUCCEEDS(MakeLayer(L"MakeRouteAnalysisLayer", {{L"travel_mode", L"driving distance"},
                                                        {L"sequence", L"preserve_last"},
                                                        {L"time_of_day", kSixInTheMorning},
                                                        {L"time_zone", L"UTC"},
                                                        {L"line_shape", L"STRAIGHT_LINES"},
                                                        {L"accumulate_attributes", L"Minutes"},
                                                        {L"generate_directions_on_solve", L"NO_DIRECTIONS"},
                                                        {L"time_zone_for_time_fields", L"UTC"},
                                                        {L"ignore_invalid_locations", L"HALT"}}));
  EXPECT_EQ(Saved(&IRZSolverTravelModeDefinition::get_AppliedTravelMode)->name, L"Driving Distance");
  EXPECT_EQ(Saved(&Common::get_ImpedanceAttributeName), L"Meters");
  EXPECT_THAT(*Saved(&Common::get_AccumulateAttributeNames), ElementsAre(L"Minutes"));
  EXPECT_FALSE(Saved(&Common::get_IgnoreInvalidLocations));
  // The cast brings the saved hash to uint32_t, so that it is compared by its 32 bits whatever the
  // sign of the property's own type.
  EXPECT_EQ(static_cast<uint32_t>(Saved(&Common::get_NetworkBuildHash)), town_->BuildHash());
  EXPECT_TRUE(Saved(&Route::get_FindBestSequence));
  EXPECT_FALSE(Saved(&Route::get_PreserveFirstStop));
  EXPECT_TRUE(Saved(&Route::get_PreserveLastStop));
  EXPECT_TRUE(Saved(&Route::get_UseStartTime));
  EXPECT_EQ(Saved(&Route::get_StartTime), kThatTime);
  EXPECT_EQ(Saved(&Route::get_OutputLines), OutputLineType::kStraight);
  EXPECT_TRUE(Saved(&Time::get_TimeOfDayIsUTC));
  EXPECT_TRUE(Saved(&Time::get_InputDateTimeFieldsAreUTC));
  EXPECT_FALSE(Saved(&IRZSolverDirectionsDefinition::get_DirectionsEnabled));
  // Accumulating "Minutes" must also shape the output: the Routes class gets a Total_Minutes field
  // although the impedance is Meters. FindField gives an index, so zero or more means that the
  // field is there.
  EXPECT_GE(Reopen()->FindClassTable(L"Routes")->FindField(L"Total_Minutes"), 0);
}

TEST_F(MakeLayerTools, AClosestFacilityLayerKeepsItsKeywords) {
  // The outcome is kept instead of being passed straight to ASSERT_SUCCEEDS, because its warnings
  // are looked at as well as its success.
  const ToolOutcome made =
      MakeLayer(L"MakeClosestFacilityAnalysisLayer", {{L"travel_direction", L"FROM_FACILITIES"},
                                                      {L"cutoff", L"2.5"},
                                                      {L"number_of_facilities_to_find", L"3"},
                                                      {L"time_of_day", kSixInTheMorning},
                                                      {L"time_of_day_usage", L"END_TIME"},
                                                      {L"line_shape", L"NO_LINES"},
                                                      {L"generate_directions_on_solve", L"DIRECTIONS"}});
  ASSERT_TRUE(made.succeeded) << made.Log();
  // The run succeeds and still warns once. Filtering by severity leaves the other kinds of message
  // out of the comparison, and ElementsAre then fails on a second warning as well as on none.
  EXPECT_THAT(made.Codes(Severity::kWarning), ElementsAre(230011));
  EXPECT_EQ(Saved(&Closest::get_TravelDirection), TravelDirection::kFromFacility);
  EXPECT_EQ(Saved(&Closest::get_DefaultCutoff).TryDouble(), 2.5);
  EXPECT_EQ(Saved(&Closest::get_DefaultTargetFacilityCount), 3);
  EXPECT_EQ(Saved(&Closest::get_OutputLines), OutputLineType::kNone);
  EXPECT_EQ(Saved(&Time::get_TimeOfDayUsage), TimeOfDayUsage::kEndTime);
  EXPECT_EQ(Saved(&Time::get_TimeOfDay), kThatTime);
  EXPECT_TRUE(Saved(&IRZSolverDirectionsDefinition::get_DirectionsEnabled));
}

// Before a cutoff is typed, its parameter tells in which units it will be read.
TEST_F(MakeLayerTools, AnEmptyCutoffIsToldTheUnitsOfTheImpedance) {
  // The tool's name doubles as the name of its layer. With one name for the three layers, the
  // second run would be refused because the project has such a layer already.
  for (const std::wstring tool : {L"MakeClosestFacilityAnalysisLayer", L"MakeODCostMatrixAnalysisLayer",
                                  L"MakeLocationAllocationAnalysisLayer"}) {
    const ToolOutcome made = MakeLayer(tool, {{L"travel_mode", L"Driving Distance"}}, tool);
    ASSERT_TRUE(made.succeeded) << made.Log();
    // The note is read from the parameter and not from the run's messages: that is where a user
    // filling in the cutoff meets it. Being a warning, it does not stop the run. The mode's
    // impedance is Meters, so that is the unit that the text has to name.
    const GPMessage& note = made.parameters.Find(L"cutoff")->message;
    EXPECT_EQ(note.severity, Severity::kWarning) << ToUtf8(tool);
    EXPECT_EQ(note.code, 230011) << ToUtf8(tool);
    EXPECT_THAT(note.text, HasSubstr(L"Meters")) << ToUtf8(tool);
  }
}

TEST_F(MakeLayerTools, AMatrixLayerKeepsItsKeywordsAndAModeGivenAsJson) {
  // A copy of the network's mode is changed, so that the town's schema stays as the fixture made
  // it. The new name and the changed U-turn policy make the mode differ from those of the network;
  // finding kNever on the solver below shows that the settings came from the JSON and not from a
  // lookup by name.
  TravelModeSettings van = *town_->schema().FindTravelMode(L"Driving Distance");
  van.name = L"Van";
  van.u_turns = UTurnPolicy::kNever;
  ASSERT_SUCCEEDS(MakeLayer(L"MakeODCostMatrixAnalysisLayer", {{L"travel_mode", van.ToJson().ToString()},
                                                               {L"cutoff", L"0.5"},
                                                               {L"number_of_destinations_to_find", L"2"},
                                                               {L"time_of_day", kSixInTheMorning},
                                                               {L"line_shape", L"NO_LINES"}}));
  EXPECT_EQ(Saved(&Common::get_RestrictUTurns), UTurnPolicy::kNever);
  EXPECT_EQ(Saved(&Matrix::get_DefaultCutoff).TryDouble(), 0.5);
  // The default cutoff and the destination count come back as variants, so they are converted
  // before they are compared. Both can be without a value, which a plain number could not tell
  // from zero.
  EXPECT_EQ(Saved(&Matrix::get_DefaultTargetDestinationCount).TryInt32(), 2);
  EXPECT_EQ(Saved(&Matrix::get_OutputLines), OutputLineType::kNone);
  // No usage was asked for: a matrix layer takes a bare time of day as the start of the travel.
  EXPECT_EQ(Saved(&Time::get_TimeOfDayUsage), TimeOfDayUsage::kStartTime);
  EXPECT_EQ(Saved(&Time::get_TimeOfDay), kThatTime);
}

// Each keyword is given a value that can be recognized on the solver. The decay parameter keeps
// its sign: "-2" is saved as -2, not as 2.
TEST_F(MakeLayerTools, ALocationAllocationLayerKeepsItsKeywords) {
  ASSERT_SUCCEEDS(
      MakeLayer(L"MakeLocationAllocationAnalysisLayer", {{L"travel_direction", L"TO_FACILITIES"},
                                                         {L"problem_type", L"MAXIMIZE_CAPACITATED_COVERAGE"},
                                                         {L"cutoff", L"4"},
                                                         {L"number_of_facilities_to_find", L"3"},
                                                         {L"decay_function_type", L"POWER"},
                                                         {L"decay_function_parameter_value", L"-2"},
                                                         {L"capacity", L"5"},
                                                         {L"time_of_day", kSixInTheMorning},
                                                         {L"line_shape", L"NO_LINES"}}));
  EXPECT_EQ(Saved(&Allocation::get_TravelDirection), TravelDirection::kToFacility);
  EXPECT_EQ(Saved(&Allocation::get_ProblemType), LocationAllocationProblemType::kMaximizeCapacitatedCoverage);
  EXPECT_EQ(Saved(&Allocation::get_DefaultCutoff).TryDouble(), 4);
  EXPECT_EQ(Saved(&Allocation::get_NumberFacilitiesToLocate), 3);
  EXPECT_EQ(Saved(&Allocation::get_ImpedanceTransformation), ImpedanceTransformation::kPower);
  EXPECT_EQ(Saved(&Allocation::get_TransformationParameter), -2);
  EXPECT_EQ(Saved(&Allocation::get_DefaultCapacity), 5);
  EXPECT_EQ(Saved(&Allocation::get_OutputLines), OutputLineType::kNone);
  // The time's usage follows from the direction: travel is toward the facilities, so six o'clock
  // is when it ends. The older location-allocation tool saves a start time for the same direction,
  // so the two must not share this rule.
  EXPECT_EQ(Saved(&Time::get_TimeOfDayUsage), TimeOfDayUsage::kEndTime);
  EXPECT_EQ(Saved(&Time::get_TimeOfDay), kThatTime);
}

TEST_F(MakeLayerTools, ALocationAllocationLayerThatSearchesTheCountTakesNone) {
  ASSERT_SUCCEEDS(MakeLayer(L"MakeLocationAllocationAnalysisLayer", {{L"problem_type", L"TARGET_MARKET_SHARE"},
                                                                     {L"number_of_facilities_to_find", L"4"},
                                                                     {L"target_market_share", L"35"}}));
  // With a target market share the number of facilities is what the solver looks for, so the 4
  // that was given is not taken and the saved count is 1. Saving the 4 would suggest a limit that
  // the problem type does not have.
  EXPECT_EQ(Saved(&Allocation::get_NumberFacilitiesToLocate), 1);
  EXPECT_EQ(Saved(&Allocation::get_TargetMarketSharePercentage), 35);
  // A cutoff that was not given is saved as a null variant, meaning no limit. Zero would be a
  // different thing, and the tools refuse it as a cutoff.
  EXPECT_EQ(Saved(&Allocation::get_DefaultCutoff).Type(), VT_NULL);
}

// The older tool has parameter names and some keywords of its own, such as DEMAND_TO_FACILITY for
// TO_FACILITIES, but they must land in the same solver properties as those of the newer tool.
TEST_F(MakeLayerTools, AnOlderLocationAllocationLayerKeepsItsKeywords) {
  ASSERT_SUCCEEDS(MakeLayer(L"MakeLocationAllocationLayer", {{L"loc_alloc_from_to", L"DEMAND_TO_FACILITY"},
                                                             {L"loc_alloc_problem_type", L"MAXIMIZE_ATTENDANCE"},
                                                             {L"number_facilities_to_find", L"2"},
                                                             {L"impedance_cutoff", L"9"},
                                                             {L"impedance_transformation", L"EXPONENTIAL"},
                                                             {L"impedance_parameter", L"0.5"},
                                                             {L"output_path_shape", L"STRAIGHT_LINES"},
                                                             {L"time_of_day", kSixInTheMorning}}));
  EXPECT_EQ(Saved(&Allocation::get_TravelDirection), TravelDirection::kToFacility);
  EXPECT_EQ(Saved(&Allocation::get_ProblemType), LocationAllocationProblemType::kMaximizeAttendance);
  EXPECT_EQ(Saved(&Allocation::get_NumberFacilitiesToLocate), 2);
  EXPECT_EQ(Saved(&Allocation::get_DefaultCutoff).TryDouble(), 9);
  EXPECT_EQ(Saved(&Allocation::get_ImpedanceTransformation), ImpedanceTransformation::kExponential);
  EXPECT_EQ(Saved(&Allocation::get_TransformationParameter), 0.5);
  // Here the time stays a start time although the travel goes to the facilities. The newer tool
  // turns it into an end time for that direction.
  EXPECT_EQ(Saved(&Time::get_TimeOfDayUsage), TimeOfDayUsage::kStartTime);
}

TEST_F(MakeLayerTools, AVehicleRoutingLayerKeepsItsUnitsDateAndKeywords) {
  using Fleet = IRZVRPSolver;
  ASSERT_SUCCEEDS(MakeLayer(L"MakeVehicleRoutingProblemAnalysisLayer", {{L"time_units", L"Hours"},
                                                                        {L"distance_units", L"Kilometers"},
                                                                        {L"default_date", kSixInTheMorning},
                                                                        {L"time_zone_for_time_fields", L"utc"},
                                                                        {L"line_shape", L"STRAIGHT_LINES"},
                                                                        {L"time_window_factor", L"Low"},
                                                                        {L"excess_transit_factor", L"High"},
                                                                        {L"spatial_clustering", L"NO_CLUSTER"}}));
  EXPECT_EQ(Saved(&Fleet::get_TimeFieldUnits), Units::kHours);
  EXPECT_EQ(Saved(&Fleet::get_DistanceFieldUnits), Units::kKilometers);
  // The default date is a day without a time, so the hours are cut off: 46095.25 is saved as
  // 46095. The expected value is worked out from the same text that was passed in, by way of the
  // variant's own date conversion.
  EXPECT_EQ(Saved(&Fleet::get_DefaultDate), std::floor(Variant(kSixInTheMorning).ToDate().days));
  EXPECT_TRUE(Saved(&Time::get_InputDateTimeFieldsAreUTC));
  EXPECT_EQ(Saved(&Fleet::get_OutputLines), OutputLineType::kStraight);
  // The importance keywords become numbers on the solver: "Low" is 0 and "High" is 10. A factor
  // left empty keeps the solver's 1, as the last part of this test shows.
  EXPECT_EQ(Saved(&Fleet::get_TimeWindowViolationPenaltyFactor), 0.0);
  EXPECT_EQ(Saved(&Fleet::get_ExcessTransitTimePenaltyFactor), 10.0);
  EXPECT_FALSE(Saved(&Fleet::get_SpatiallyClusterOrders));
  // The units chosen above are those of the fields in the layer's tables. They leave the network
  // attributes alone: time is still measured by "Minutes" although the time units are hours, and
  // the distance attribute is carried along as an accumulated one.
  EXPECT_EQ(Saved(&Common::get_ImpedanceAttributeName), L"Minutes");
  EXPECT_THAT(*Saved(&Common::get_AccumulateAttributeNames), ElementsAre(L"Meters"));

  // The older tool names its two attributes directly instead of taking them from a travel mode.
  // The layer gets a name of its own, since the first one is still in the project, and the reads
  // below have to pass that name to Saved.
  ASSERT_SUCCEEDS(MakeLayer(L"MakeVehicleRoutingProblemLayer",
                            {{L"time_impedance", L"Minutes"},
                             {L"distance_impedance", L"Meters"},
                             {L"time_units", L"Seconds"},
                             {L"output_path_shape", L"NO_LINES"}},
                            L"Older"));
  EXPECT_EQ(Saved(&Fleet::get_TimeFieldUnits, L"Older"), Units::kSeconds);
  EXPECT_EQ(Saved(&Fleet::get_OutputLines, L"Older"), OutputLineType::kNone);
  EXPECT_EQ(Saved(&Common::get_ImpedanceAttributeName, L"Older"), L"Minutes");
  EXPECT_THAT(*Saved(&Common::get_AccumulateAttributeNames, L"Older"), ElementsAre(L"Meters"));
  // A distance attribute is no choice for the time impedance, so "Meters" is refused as a value
  // outside the list, with 800 as the one code of the run.
  EXPECT_THAT(MakeLayer(L"MakeVehicleRoutingProblemLayer", {{L"time_impedance", L"Meters"}}, L"Wrong").Codes(),
              ElementsAre(800));

  // Without a time attribute the network's own is taken; the distance stays as not given.
  const ToolOutcome proposed = MakeLayer(L"MakeVehicleRoutingProblemLayer", {}, L"Proposed");
  ASSERT_TRUE(proposed.succeeded) << proposed.Log();
  EXPECT_EQ(proposed.Text(L"time_impedance"), L"Minutes");
  EXPECT_EQ(proposed.Text(L"distance_impedance"), L"");

  // Keywords left empty keep the solver's own values, the line shape among them.
  ASSERT_SUCCEEDS(MakeLayer(L"MakeVehicleRoutingProblemLayer",
                            {{L"time_units", L""},
                             {L"distance_units", L""},
                             {L"time_window_factor", L""},
                             {L"excess_transit_factor", L""},
                             {L"output_path_shape", L""}},
                            L"Empty"));
  // Minutes, miles, a factor of 1 and true shapes with measures are what the solver starts with.
  // An empty keyword must be skipped, not turned into some first entry of its list.
  EXPECT_EQ(Saved(&Fleet::get_TimeFieldUnits, L"Empty"), Units::kMinutes);
  EXPECT_EQ(Saved(&Fleet::get_DistanceFieldUnits, L"Empty"), Units::kMiles);
  EXPECT_EQ(Saved(&Fleet::get_TimeWindowViolationPenaltyFactor, L"Empty"), 1.0);
  EXPECT_EQ(Saved(&Fleet::get_OutputLines, L"Empty"), OutputLineType::kTrueShapeWithMeasure);
  // This goes back to the layer made with no attributes given: the proposed "Minutes" was not just
  // shown on the parameter but reached the saved solver.
  EXPECT_EQ(Saved(&Common::get_ImpedanceAttributeName, L"Proposed"), L"Minutes");
}

// Of several time attributes the default travel mode's is proposed; without one the time is a value still required.
TEST_F(MakeLayerTools, AnOlderFleetLayerProposesTheTimeOfTheDefaultTravelMode) {
  // Pairs a change to the network's schema with the time attribute that the tool should then
  // propose. The lambdas capture nothing, so they convert to plain function pointers and fit into
  // one array.
  const std::pair<void (*)(NetworkSchema&), const wchar_t*> cases[] = {
      {[](NetworkSchema& schema) {
         // Two more time attributes join the network's own, so that being a time attribute is no
         // longer enough to be chosen. Pointing the travel modes at "Slow", the last one added,
         // rules out that the first attribute found is simply taken.
         schema.attributes.push_back({.name = L"Hours", .units = Units::kHours});
         schema.attributes.push_back({.name = L"Slow", .units = Units::kSeconds});
         for (TravelModeSettings& mode : schema.travel_modes) mode.time_attribute = L"Slow";
       },
       L"Slow"},
      {[](NetworkSchema& schema) {
         // Attributes in time units lose their unit instead of being removed, which leaves a
         // network that still has its attributes but no time among them. The travel modes go too,
         // so that no mode can propose one.
         for (NetworkAttribute& attribute : schema.attributes) {
           if (IsTimeUnit(attribute.units)) attribute.units = Units::kUnknown;
         }
         schema.travel_modes.clear();
       },
       L""},
  };
  for (const auto& [adapt, proposal] : cases) {
    SCOPED_TRACE(ToUtf8(proposal));
    const TestNetwork network = Streets("A---B")
                                    .Adapt([&](NetworkSchema& schema, Workspace&) { adapt(schema); })
                                    .Build(CreateWorkspace(PathText(folder_.path() / "other.lms")));
    const ToolOutcome made =
        Run(L"MakeVehicleRoutingProblemLayer",
            {{L"in_network_dataset", network->CatalogPath()}, {L"out_network_analysis_layer", L"F"}}, true);
    EXPECT_EQ(made.Text(L"time_impedance"), proposal);
    // Tests the first character: the empty text stands for "nothing to propose". In that case the
    // run has to fail, with 735 on the parameter because a required value is still missing.
    if (*proposal) {
      EXPECT_TRUE(made.succeeded) << made.Log();
    } else {
      EXPECT_EQ(made.parameters.Find(L"time_impedance")->message.code, 735) << made.Log();
    }
    // The next round builds its network at the same path, so this one's workspace has to be gone
    // first.
    std::filesystem::remove_all(folder_.path() / "other.lms");
  }
}

TEST_F(MakeLayerTools, AFleetLayerNeedsATravelModeTimedByItsImpedance) {
  // Each case holds a change to the schema and the code expected from the fleet tool and from the
  // last-mile tool. Without travel modes both give 30253; with modes that measure distance each
  // has a code of its own.
  const std::tuple<void (*)(NetworkSchema&), int32_t, int32_t> cases[] = {
      {[](NetworkSchema& schema) { schema.travel_modes.clear(); }, 30253, 30253},
      {[](NetworkSchema& schema) {
         // The modes keep their names and their time attributes, but their impedance becomes the
         // distance. That tells the two faults apart: travel modes exist, yet none of them is
         // timed by its impedance.
         for (TravelModeSettings& mode : schema.travel_modes) mode.impedance_attribute = mode.distance_attribute;
       },
       30242, 30358},
  };
  for (const auto& [adapt, fleet_code, last_mile_code] : cases) {
    const TestNetwork network = Streets("A---B")
                                    .Adapt([&](NetworkSchema& schema, Workspace&) { adapt(schema); })
                                    .Build(CreateWorkspace(PathText(folder_.path() / "other.lms")));
    // Only the first pair is spelled out. It fixes the element type of the list, and the braces
    // that follow are converted to that type.
    for (const auto& [tool, code] : {std::pair(L"MakeVehicleRoutingProblemAnalysisLayer", fleet_code),
                                     {L"MakeLastMileDeliveryAnalysisLayer", last_mile_code}}) {
      SCOPED_TRACE(ToUtf8(tool));
      SCOPED_TRACE(code);
      const ToolOutcome made = Run(tool, {{L"network_data_source", network->CatalogPath()}, {L"layer_name", L"F"}});
      EXPECT_THAT(made.Codes(), testing::Contains(code)) << made.Log();
      // The fault is laid on the network and not on the travel mode: no mode was given here, and
      // no choice of one among those the network has could put it right.
      EXPECT_EQ(made.parameters.Find(L"network_data_source")->message.code, code);
      // An error must leave no layer behind, not even an unfinished one. That also keeps the name
      // "F" free for the next tool and the next network.
      EXPECT_FALSE(Reopen(L"F"));
    }
    std::filesystem::remove_all(folder_.path() / "other.lms");
  }
}

// No travel mode is given here, as the older tool takes its attributes and settings one by one.
// The impedance is left out as well, and "Minutes" is taken for it. Lists are separated by
// semicolons, as in "Toll;Height", while the hierarchy settings are separated by a blank.
TEST_F(MakeLayerTools, AnOlderRouteLayerKeepsItsAttributesAndKeywords) {
  ASSERT_SUCCEEDS(MakeLayer(L"MakeRouteLayer", {{L"find_best_order", L"FIND_BEST_ORDER"},
                                                {L"ordering_type", L"PRESERVE_FIRST"},
                                                {L"time_windows", L"USE_TIMEWINDOWS"},
                                                {L"accumulate_attribute_name", L"Meters"},
                                                {L"UTurn_policy", L"ALLOW_DEAD_ENDS_ONLY"},
                                                {L"restriction_attribute_name", L"Toll;Height"},
                                                {L"hierarchy", L"USE_HIERARCHY"},
                                                {L"hierarchy_settings", L"2 3"},
                                                {L"output_path_shape", L"TRUE_LINES_WITHOUT_MEASURES"},
                                                {L"start_date_time", kSixInTheMorning}}));
  EXPECT_EQ(Saved(&Common::get_ImpedanceAttributeName), L"Minutes");
  EXPECT_THAT(*Saved(&Common::get_AccumulateAttributeNames), ElementsAre(L"Meters"));
  EXPECT_THAT(*Saved(&Common::get_RestrictionAttributeNames), UnorderedElementsAre(L"Toll", L"Height"));
  EXPECT_EQ(Saved(&Common::get_RestrictUTurns), UTurnPolicy::kAtDeadEnds);
  EXPECT_TRUE(Saved(&Common::get_UseHierarchy));
  // This getter needs the hierarchy level as an argument, so the solver is fetched by hand and
  // asked for level 1. The settings "2 3" give the highest value of each level in turn, hence 2.
  EXPECT_EQ(Get(Require<Common>(Get(Reopen()->Context(), &IRZContext::get_Solver)), &Common::get_HierarchyMaxValue, 1),
            2);
  EXPECT_TRUE(Saved(&Route::get_FindBestSequence));
  EXPECT_TRUE(Saved(&Route::get_PreserveFirstStop));
  EXPECT_FALSE(Saved(&Route::get_PreserveLastStop));
  EXPECT_TRUE(Saved(&Route::get_UseTimeWindows));
  EXPECT_EQ(Saved(&Route::get_OutputLines), OutputLineType::kTrueShape);
  EXPECT_EQ(Saved(&Route::get_StartTime), kThatTime);
}

TEST_F(MakeLayerTools, AnOlderLayerTakesTheDefaultModeAndHasNoTimeWindowsByDistance) {
  ASSERT_SUCCEEDS(MakeLayer(L"MakeRouteLayer", {{L"impedance_attribute", L"Meters"}, {L"time_windows", L"true"}}));
  EXPECT_EQ(Saved(&Common::get_ImpedanceAttributeName), L"Meters");
  // Time windows were asked for and are dropped without an error, since travel measured in meters
  // has no times to compare with them.
  EXPECT_FALSE(Saved(&Route::get_UseTimeWindows));
  // A given impedance replaces just that part of the default mode. The restrictions still come
  // from "Driving Time", and they are read from the schema so that the test follows the town's
  // modes if they change.
  EXPECT_THAT(*Saved(&Common::get_RestrictionAttributeNames),
              ::testing::UnorderedElementsAreArray(town_->schema().FindTravelMode(L"Driving Time")->restrictions));
}

TEST_F(MakeLayerTools, AnOlderClosestFacilityLayerTakesATimeAsItsStart) {
  ASSERT_SUCCEEDS(MakeLayer(L"MakeClosestFacilityLayer", {{L"travel_from_to", L"TRAVEL_FROM"},
                                                          {L"default_cutoff", L"7"},
                                                          {L"default_number_facilities_to_find", L"2"},
                                                          {L"output_path_shape", L"STRAIGHT_LINES"},
                                                          {L"time_of_day", kSixInTheMorning}}));
  EXPECT_EQ(Saved(&Closest::get_TravelDirection), TravelDirection::kFromFacility);
  EXPECT_EQ(Saved(&Closest::get_DefaultCutoff).TryDouble(), 7);
  EXPECT_EQ(Saved(&Closest::get_DefaultTargetFacilityCount), 2);
  EXPECT_EQ(Saved(&Closest::get_OutputLines), OutputLineType::kStraight);
  // The older tool saves a start time when none of its keywords says how to use the time. Asking
  // it for END_TIME is refused as a value outside the list, which is checked with the wrong values
  // further down.
  EXPECT_EQ(Saved(&Time::get_TimeOfDayUsage), TimeOfDayUsage::kStartTime);
}

TEST_F(MakeLayerTools, AServiceAreaLayerProposesCutoffsInTheUnitOfItsTravelMode) {
  // Mode, proposed cutoffs and layer name. The same numbers cannot serve both modes: 5, 10 and 15
  // are sensible minutes but would reach just a few meters.
  const std::tuple<std::wstring, std::wstring, std::wstring> cases[] = {{L"Driving Time", L"5;10;15", L"T"},
                                                                        {L"Driving Distance", L"1000;2000;5000", L"D"}};
  for (const auto& [mode, cutoffs, name] : cases) {
    const ToolOutcome made = MakeLayer(L"MakeServiceAreaAnalysisLayer", {{L"travel_mode", mode}}, name);
    ASSERT_TRUE(made.succeeded) << made.Log();
    EXPECT_EQ(made.Text(L"cutoffs"), cutoffs) << ToUtf8(mode);
    // Only one source of edges: nothing to choose among.
    EXPECT_FALSE(made.parameters.Find(L"exclude_sources_from_polygon_generation")->enabled);
  }
  // A proposal must not overwrite what the user typed. With this mode it would be
  // "1000;2000;5000", yet the single 7 stays.
  const ToolOutcome typed =
      MakeLayer(L"MakeServiceAreaAnalysisLayer", {{L"travel_mode", L"Driving Distance"}, {L"cutoffs", L"7"}}, L"C");
  ASSERT_TRUE(typed.succeeded) << typed.Log();
  EXPECT_EQ(typed.Text(L"cutoffs"), L"7");
  // Choices that have no meaning for lines are taken away: the polygon detail is disabled, and
  // dissolving is missing from the overlap keywords because lines cannot be merged into one area.
  const ToolOutcome lines = MakeLayer(L"MakeServiceAreaAnalysisLayer", {{L"output_type", L"LINES"}}, L"L");
  EXPECT_FALSE(lines.parameters.Find(L"polygon_detail")->enabled);
  EXPECT_FALSE(lines.parameters.Find(L"geometry_at_overlaps")->domain.Find(L"DISSOLVE"));
}

// Public transit lines are entered only at their stops; polygons leave them out unless the user says otherwise.
TEST_F(MakeLayerTools, AServiceAreaLayerProposesToLeaveOutTheLinesOfPublicTransit) {
  // This network lives in a workspace of its own beside the town's, so that the town, which has no
  // transit, can be used for comparison at the end.
  const TestNetwork transit =
      Streets("A---B")
          .Adapt([](NetworkSchema& schema, Workspace&) {
            // The tool finds transit by the kind of evaluator and not by the name of the source or
            // attribute. One attribute with a public transit evaluator on "Streets" is enough to
            // have that source proposed for exclusion.
            schema.attributes.push_back(
                {.name = L"Bus",
                 .units = Units::kMinutes,
                 .evaluators = {{.source = L"Streets",
                                 .evaluator = UnsupportedEvaluator{UnsupportedEvaluator::Kind::kPublicTransit}}}});
          })
          .Build(CreateWorkspace(PathText(folder_.path() / "transit.lms")));
  const ToolOutcome made =
      Run(L"MakeServiceAreaAnalysisLayer", {{L"network_data_source", transit->CatalogPath()}, {L"layer_name", L"T"}});
  ASSERT_TRUE(made.succeeded) << made.Log();
  EXPECT_EQ(made.Text(L"exclude_sources_from_polygon_generation"), L"Streets");
  // The proposal is also followed into the saved solver, since a value shown on the parameter
  // alone would not change how the polygons are made.
  const auto solver = Require<Area>(Get(Reopen(L"T"), &IRZContextSource::get_Definition).solver);
  EXPECT_THAT(*Get(solver, &Area::get_ExcludeSourcesFromPolygons), ElementsAre(L"Streets"));
  // The counterpart: in the town no source has a transit evaluator, so nothing is proposed and the
  // parameter stays empty.
  EXPECT_EQ(MakeLayer(L"MakeServiceAreaAnalysisLayer", {}, L"N").Text(L"exclude_sources_from_polygon_generation"), L"");
}

TEST_F(MakeLayerTools, AServiceAreaLayerKeepsItsPolygonDetailOverItsTravelMode) {
  // The detail keyword with the polygon type and hierarchy it should give. GENERALIZED and
  // STANDARD give the same polygon type, so the hierarchy is what tells them apart, and both
  // properties have to be checked.
  struct Case {
    const wchar_t* detail;
    OutputPolygonType polygons;
    bool hierarchy;
  };
  // The travel mode has no hierarchy: generalized polygons switch it on all the same.
  for (const auto& [detail, polygons, hierarchy] :
       {Case{L"GENERALIZED", OutputPolygonType::kSimplified, true},
        Case{L"STANDARD", OutputPolygonType::kSimplified, false}, Case{L"HIGH", OutputPolygonType::kDetailed, false}}) {
    // Each round makes the layer "L" again, which is why overwriting is on. Without it the second
    // round would stop at the name already taken.
    ASSERT_SUCCEEDS(Run(L"MakeServiceAreaAnalysisLayer",
                        {{L"network_data_source", town_->CatalogPath()},
                         {L"layer_name", L"L"},
                         {L"travel_mode", L"Driving Time"},
                         {L"polygon_detail", detail}},
                        true));
    EXPECT_EQ(Saved(&Common::get_UseHierarchy), hierarchy) << ToUtf8(detail);
    EXPECT_EQ(Saved(&Area::get_OutputPolygons), polygons) << ToUtf8(detail);
    // Switching the hierarchy must not cut the layer loose from its travel mode: the mode is still
    // recorded by name, whatever the polygon detail changed.
    EXPECT_EQ(Saved(&IRZSolverTravelModeDefinition::get_AppliedTravelMode)->name, L"Driving Time");
  }
}

// Toward the facilities a time of day is when the travel arrives there.
TEST_F(MakeLayerTools, AServiceAreaLayerTakesATimeAsItsStartOrItsEndByDirection) {
  for (const auto& [direction, usage] : {std::pair{L"FROM_FACILITIES", TimeOfDayUsage::kStartTime},
                                         std::pair{L"TO_FACILITIES", TimeOfDayUsage::kEndTime}}) {
    // Only the direction changes between the rounds, while the time stays the same. A different
    // usage can therefore come from nothing but the direction.
    ASSERT_SUCCEEDS(Run(L"MakeServiceAreaAnalysisLayer",
                        {{L"network_data_source", town_->CatalogPath()},
                         {L"layer_name", L"L"},
                         {L"travel_direction", direction},
                         {L"time_of_day", kSixInTheMorning}},
                        true));
    EXPECT_EQ(Saved(&Time::get_TimeOfDayUsage), usage) << ToUtf8(direction);
    EXPECT_EQ(Saved(&Time::get_TimeOfDay), kThatTime) << ToUtf8(direction);
  }
}

// The direction comes first: without one the layer is made with none of the output settings given after it.
TEST_F(MakeLayerTools, AServiceAreaLayerWithoutADirectionHasTheSettingsOfANewSolver) {
  ASSERT_SUCCEEDS(MakeLayer(L"MakeServiceAreaAnalysisLayer",
                            {{L"travel_direction", L""}, {L"cutoffs", L"7"}, {L"output_type", L"LINES"}}));
  // The expected values are read from a newly created solver instead of being written out, so the
  // test holds whatever those defaults are. An empty direction is no error here, although the
  // closest facility tool refuses one with 30071.
  const auto fresh = Create<Area>(CLSID_RZServiceAreaSolver);
  EXPECT_EQ(Saved(&Area::get_TravelDirection), Get(fresh, &Area::get_TravelDirection));
  EXPECT_EQ(Saved(&Area::get_OutputLines), Get(fresh, &Area::get_OutputLines));
  EXPECT_EQ(Saved(&Area::get_OutputPolygons), Get(fresh, &Area::get_OutputPolygons));
  EXPECT_EQ(Saved(&Area::get_SplitLinesAtBreaks), Get(fresh, &Area::get_SplitLinesAtBreaks));
}

TEST_F(MakeLayerTools, AServiceAreaLayerOverlapsDissolvesOrSplitsPolygonsAndLinesAlike) {
  // One keyword sets three properties. DISSOLVE and SPLIT both switch overlapping off, for
  // polygons and for lines, and differ only in whether polygons of the same range are merged;
  // OVERLAP keeps both kinds overlapping and merges nothing.
  struct Case {
    const wchar_t* overlaps;
    bool merge, overlap_polygons, overlap_lines;
  };
  for (const auto& [overlaps, merge, overlap_polygons, overlap_lines] :
       {Case{L"OVERLAP", false, true, true}, Case{L"DISSOLVE", true, false, false},
        Case{L"SPLIT", false, false, false}}) {
    // Both kinds of output are asked for, so that the polygon and the line properties can be
    // checked in the same run.
    ASSERT_SUCCEEDS(Run(L"MakeServiceAreaAnalysisLayer",
                        {{L"network_data_source", town_->CatalogPath()},
                         {L"layer_name", L"L"},
                         {L"output_type", L"POLYGONS_AND_LINES"},
                         {L"geometry_at_overlaps", overlaps}},
                        true));
    EXPECT_EQ(Saved(&Area::get_MergeSimilarPolygonRanges), merge) << ToUtf8(overlaps);
    EXPECT_EQ(Saved(&Area::get_OverlapPolygons), overlap_polygons) << ToUtf8(overlaps);
    EXPECT_EQ(Saved(&Area::get_OverlapLines), overlap_lines) << ToUtf8(overlaps);
  }
}

// Keywords are taken in any case, as validation takes them; disks are of polygons, and lines are cut at every cutoff.
TEST_F(MakeLayerTools, AServiceAreaLayerTakesItsOutputKeywordsInAnyCase) {
  for (const bool upper : {true, false}) {
    // Gives the word as written or in lower case, so both rounds use the same four keywords and
    // must save the same settings. A comparison that minds case would still pass the first round
    // and fail the second.
    const auto keyword = [&](std::wstring_view word) { return upper ? std::wstring(word) : ToLower(word); };
    ASSERT_SUCCEEDS(Run(L"MakeServiceAreaAnalysisLayer",
                        {{L"network_data_source", town_->CatalogPath()},
                         {L"layer_name", L"L"},
                         {L"output_type", keyword(L"POLYGONS_AND_LINES")},
                         {L"polygon_detail", keyword(L"HIGH")},
                         {L"geometry_at_overlaps", keyword(L"DISSOLVE")},
                         {L"geometry_at_cutoffs", keyword(L"DISKS")}},
                        true));
    SCOPED_TRACE(upper ? "upper case" : "lower case");
    EXPECT_EQ(Saved(&Area::get_OutputLines), OutputLineType::kTrueShapeWithMeasure);
    EXPECT_EQ(Saved(&Area::get_OutputPolygons), OutputPolygonType::kDetailed);
    EXPECT_TRUE(Saved(&Area::get_MergeSimilarPolygonRanges));
    EXPECT_FALSE(Saved(&Area::get_OverlapLines));
    // DISKS means that a polygon reaches from the facility out to its cutoff instead of being cut
    // into rings. That choice concerns polygons alone, so the lines in the next check are split
    // all the same.
    EXPECT_FALSE(Saved(&Area::get_SplitPolygonsAtBreaks));
    EXPECT_TRUE(Saved(&Area::get_SplitLinesAtBreaks));
  }

  // Validation has to recognize the lower-case "lines" too, or it would leave the polygon choices
  // enabled. The order of the keywords is checked along with their presence, as the user sees them
  // in that order.
  const ToolOutcome lines = MakeLayer(L"MakeServiceAreaAnalysisLayer", {{L"output_type", L"lines"}}, L"S");
  EXPECT_FALSE(lines.parameters.Find(L"polygon_detail")->enabled);
  EXPECT_THAT(lines.parameters.Find(L"geometry_at_overlaps")->domain.keywords, ElementsAre(L"OVERLAP", L"SPLIT"));

  // A linear decay reads no parameter, so a zero there is no fault.
  const ToolOutcome linear =
      MakeLayer(L"MakeLocationAllocationAnalysisLayer",
                {{L"decay_function_type", L"linear"}, {L"decay_function_parameter_value", L"0"}}, L"A");
  // The parameter is disabled because "linear" was recognized in lower case, and a disabled
  // parameter must not be held against the run. No code of any kind may come out of it.
  EXPECT_THAT(linear.Codes(), IsEmpty()) << linear.Log();
  EXPECT_FALSE(linear.parameters.Find(L"decay_function_parameter_value")->enabled);
}

TEST_F(MakeLayerTools, AnOlderServiceAreaLayerTakesItsBreaksFromTheImpedanceUnlessGiven) {
  ASSERT_SUCCEEDS(MakeLayer(L"MakeServiceAreaLayer"));
  EXPECT_EQ(Saved(&Area::get_TravelDirection), TravelDirection::kFromFacility);
  // The impedance left to the default is in minutes, so the breaks are the same 5, 10 and 15 that
  // the newer tool proposes for a mode measured in time.
  EXPECT_THAT(*Saved(&Area::get_DefaultBreaks), ElementsAre(5, 10, 15));
  EXPECT_EQ(Saved(&Area::get_OutputPolygons), OutputPolygonType::kSimplified);
  EXPECT_FALSE(Saved(&Area::get_MergeSimilarPolygonRanges));
  EXPECT_TRUE(Saved(&Area::get_OverlapPolygons));
  EXPECT_TRUE(Saved(&Area::get_SplitPolygonsAtBreaks));
  EXPECT_EQ(Saved(&Area::get_OutputLines), OutputLineType::kNone);
  // Trimming is on without being asked for, at 100 meters. The tool refuses trimming together with
  // a hierarchy, which is why a hierarchy asked for elsewhere in these tests has to be given up or
  // the trimming switched off.
  EXPECT_TRUE(Saved(&Area::get_TrimOuterPolygon));
  EXPECT_EQ(Saved(&Area::get_TrimPolygonDistance), 100);
  EXPECT_EQ(Saved(&Area::get_TrimPolygonDistanceUnits), Units::kMeters);
  EXPECT_TRUE(Saved(&Area::get_IncludeSourceInformationOnLines));
  EXPECT_FALSE(Saved(&Common::get_UseHierarchy));
  // Without a time of day the usage is "not used", so the solver does not take an empty time for a
  // real start.
  EXPECT_EQ(Saved(&Time::get_TimeOfDayUsage), TimeOfDayUsage::kNotUsed);

  // "NO_OVERLAP" neither merges nor overlaps; validation sorts the breaks.
  ASSERT_SUCCEEDS(MakeLayer(L"MakeServiceAreaLayer",
                            {{L"travel_from_to", L"TRAVEL_TO"},
                             {L"default_break_values", L"15 5 10"},
                             {L"polygon_type", L"DETAILED_POLYS"},
                             {L"merge", L"NO_OVERLAP"},
                             {L"nesting_type", L"DISKS"},
                             {L"line_type", L"TRUE_LINES_WITH_MEASURES"},
                             {L"overlap", L"NON_OVERLAP"},
                             {L"split", L"NO_SPLIT"},
                             {L"excluded_source_name", L"Streets"},
                             {L"poly_trim_value", L"20 Feet"},
                             {L"lines_source_fields", L"NO_LINES_SOURCE_FIELDS"},
                             {L"time_of_day", kSixInTheMorning}},
                            L"M"));
  // Reads one property from the service area solver of the layer "M". The layer is opened again on
  // each call, so what is checked is the saved state and not an object left over from the run.
  const auto saved = [&](auto getter) {
    return Get(Require<Area>(Get(Reopen(L"M"), &IRZContextSource::get_Definition).solver), getter);
  };
  EXPECT_EQ(saved(&Area::get_TravelDirection), TravelDirection::kToFacility);
  // Given as "15 5 10" and saved in rising order. The solver receives the breaks that validation
  // has already normalized.
  EXPECT_THAT(*saved(&Area::get_DefaultBreaks), ElementsAre(5, 10, 15));
  EXPECT_EQ(saved(&Area::get_OutputPolygons), OutputPolygonType::kDetailed);
  EXPECT_FALSE(saved(&Area::get_MergeSimilarPolygonRanges));
  EXPECT_FALSE(saved(&Area::get_OverlapPolygons));
  EXPECT_FALSE(saved(&Area::get_SplitPolygonsAtBreaks));
  EXPECT_EQ(saved(&Area::get_OutputLines), OutputLineType::kTrueShapeWithMeasure);
  // The polygons and the lines have separate keywords in the older tool, so overlapping and
  // splitting are each checked twice, once for either kind.
  EXPECT_FALSE(saved(&Area::get_OverlapLines));
  EXPECT_FALSE(saved(&Area::get_SplitLinesAtBreaks));
  EXPECT_THAT(*saved(&Area::get_ExcludeSourcesFromPolygons), ElementsAre(L"Streets"));
  // One text carries two properties: "20 Feet" is taken apart into the number 20 and its unit.
  // Checking the number alone would miss a trim distance left in the default meters.
  EXPECT_EQ(saved(&Area::get_TrimPolygonDistance), 20);
  EXPECT_EQ(saved(&Area::get_TrimPolygonDistanceUnits), Units::kFeet);
  EXPECT_FALSE(saved(&Area::get_IncludeSourceInformationOnLines));
  // The usage belongs to the time-aware interface, while the lambda above asks for the service
  // area one, so the solver is fetched once more. Travel is toward the facilities, which makes the
  // given time its end.
  EXPECT_EQ(Get(Require<Time>(Get(Reopen(L"M"), &IRZContextSource::get_Definition).solver), &Time::get_TimeOfDayUsage),
            TimeOfDayUsage::kEndTime);
}

// Each case has the typed text, the normalized text and the error code, 0 for none. Values are
// ordered as numbers: "10 5 5 20" becomes "5 10 20", where an order by characters would put 10
// first. Repeated values are dropped, repeated blanks do not count as empty entries, and "5.0"
// keeps its spelling. What is no finite number, "nan" and "inf" included, gives 30043; zero and
// negative numbers give 30049.
TEST(ServiceAreaBreakValues, AreSortedOnceEachAsTypedAndRefusedWithTheirFault) {
  const std::tuple<std::wstring, std::wstring, int32_t> cases[] = {
      {L"10 5 5 20", L"5 10 20", 0}, {L"20  10", L"10 20", 0}, {L"7", L"7", 0},
      {L"5.0 2", L"2 5.0", 0},       {L"5 5", L"5", 0},        {L"5 fast", L"", 30043},
      {L"0 5", L"", 30049},          {L"-1", L"", 30049},      {L"5 nan", L"", 30043},
      {L"inf", L"", 30043},
  };
  for (const auto& [text, normalized, number] : cases) {
    gp::Parameter breaks{L"default_break_values", L"", gp::StringType(), gp::kOptional};
    breaks.Clear();
    breaks.SetText(text);
    const std::optional<std::wstring> result = NormalizeBreakValues(breaks);
    // A refused text is listed with an empty result, and value_or lets a missing result match it.
    EXPECT_EQ(result.value_or(L""), normalized) << ToUtf8(text);
    // The message is read only if it is an error. The fault therefore has to be on the parameter
    // itself, since this function is called without a tool or a list of messages.
    EXPECT_EQ(breaks.HasError() ? breaks.message.code : 0, number) << ToUtf8(text);
  }
}

// The cutoff and the count have other parameter names than in the newer matrix tool but end in the
// same two properties, again as variants.
TEST_F(MakeLayerTools, AnOlderMatrixLayerKeepsItsKeywords) {
  ASSERT_SUCCEEDS(MakeLayer(L"MakeODCostMatrixLayer", {{L"default_cutoff", L"7"},
                                                       {L"default_number_destinations_to_find", L"1"},
                                                       {L"output_path_shape", L"NO_LINES"},
                                                       {L"time_of_day", kSixInTheMorning}}));
  EXPECT_EQ(Saved(&Matrix::get_DefaultCutoff).TryDouble(), 7);
  EXPECT_EQ(Saved(&Matrix::get_DefaultTargetDestinationCount).TryInt32(), 1);
  EXPECT_EQ(Saved(&Matrix::get_OutputLines), OutputLineType::kNone);
  EXPECT_EQ(Saved(&Time::get_TimeOfDay), kThatTime);
}

TEST_F(MakeLayerTools, AWrongValueIsOneErrorOnItsParameterAndMakesNothing) {
  // A complete mode apart from its impedance, which names an attribute that the network does not
  // have. It can be read as JSON, so the refusal has to come from checking it against the network.
  TravelModeSettings boat = *town_->schema().FindTravelMode(L"Driving Time");
  boat.impedance_attribute = L"Knots";
  // A distance mode under a name unknown to the network, passed as JSON. The last-mile tool does
  // not list "Driving Distance", so that name fails with 800 before its impedance matters; the
  // JSON gets past the list and is refused for its impedance, with 30246.
  TravelModeSettings measured = *town_->schema().FindTravelMode(L"Driving Distance");
  measured.name = L"Measured";
  // Tool, the one wrong argument and the code expected for it. The same mistake can have different
  // codes in two tools: a trim distance of "0 Meters" gives 30057 in the newer service area tool
  // and 30163 in the older one. A new entry should be wrong in one way only, because the loop
  // below accepts a single code.
  const std::tuple<std::wstring, gp::Argument, int32_t> cases[] = {
      {L"MakeRouteAnalysisLayer", {L"travel_mode", L"Flying"}, 800},
      {L"MakeRouteAnalysisLayer", {L"travel_mode", boat.ToJson().ToString()}, 30232},
      {L"MakeRouteAnalysisLayer", {L"accumulate_attributes", L"Meters;Oneway"}, 30034},
      {L"MakeRouteAnalysisLayer", {L"time_of_day", L"1960-01-01"}, 30093},
      {L"MakeRouteAnalysisLayer", {L"time_of_day", L"soon"}, 840},
      {L"MakeODCostMatrixAnalysisLayer", {L"cutoff", L"0"}, 30057},
      {L"MakeClosestFacilityAnalysisLayer", {L"number_of_facilities_to_find", L"0"}, 30057},
      {L"MakeClosestFacilityAnalysisLayer", {L"travel_direction", L""}, 30071},
      {L"MakeRouteLayer", {L"impedance_attribute", L"Hours"}, 800},
      {L"MakeRouteLayer", {L"restriction_attribute_name", L"Minutes"}, 30034},
      {L"MakeRouteLayer", {L"start_date_time", L"1960-01-01"}, 30093},
      {L"MakeRouteLayer", {L"output_path_shape", L""}, 30071},
      {L"MakeODCostMatrixLayer", {L"output_path_shape", L"TRUE_LINES_WITH_MEASURES"}, 800},
      {L"MakeODCostMatrixLayer", {L"default_number_destinations_to_find", L"0"}, 30057},
      {L"MakeClosestFacilityLayer", {L"default_cutoff", L"-1"}, 30057},
      {L"MakeClosestFacilityLayer", {L"time_of_day_usage", L"END_TIME"}, 800},
      {L"MakeLocationAllocationAnalysisLayer", {L"cutoff", L"-1"}, 30057},
      {L"MakeLocationAllocationAnalysisLayer", {L"number_of_facilities_to_find", L"0"}, 30057},
      {L"MakeLocationAllocationAnalysisLayer", {L"decay_function_type", L"NEVER"}, 800},
      {L"MakeLocationAllocationLayer", {L"impedance_cutoff", L"0"}, 30057},
      {L"MakeLocationAllocationLayer", {L"loc_alloc_problem_type", L""}, 30071},
      {L"MakeServiceAreaAnalysisLayer", {L"cutoffs", L"5;0;-1"}, 30049},
      {L"MakeServiceAreaAnalysisLayer", {L"polygon_trim_distance", L"0 Meters"}, 30057},
      {L"MakeServiceAreaLayer", {L"default_break_values", L"5 fast"}, 30043},
      {L"MakeServiceAreaLayer", {L"poly_trim_value", L"0 Meters"}, 30163},
      {L"MakeServiceAreaLayer", {L"line_type", L"STRAIGHT_LINES"}, 800},
      {L"MakeVehicleRoutingProblemAnalysisLayer", {L"travel_mode", L"Driving Distance"}, 30246},
      {L"MakeLastMileDeliveryAnalysisLayer", {L"travel_mode", L"Driving Distance"}, 800},
      {L"MakeLastMileDeliveryAnalysisLayer", {L"travel_mode", L"CUSTOM"}, 800},
      {L"MakeLastMileDeliveryAnalysisLayer", {L"max_route_total_time", L"-1"}, 398},
      {L"MakeLastMileDeliveryAnalysisLayer", {L"sequence_gap", L"0"}, 398},
      {L"MakeLastMileDeliveryAnalysisLayer", {L"travel_mode", measured.ToJson().ToString()}, 30246},
      {L"MakeLastMileDeliveryAnalysisLayer", {L"earliest_route_start_date", L"1960-01-01"}, 30093},
  };
  for (const auto& [tool, argument, number] : cases) {
    SCOPED_TRACE(ToUtf8(tool + L" " + argument.name + L"=" + argument.text));
    const ToolOutcome outcome = MakeLayer(tool, {argument});
    // Exactly one code is allowed, so a wrong value must not set off further errors in parameters
    // that depend on it. The next check makes sure that the error sits on the parameter that was
    // given.
    EXPECT_THAT(outcome.Codes(), ElementsAre(number)) << outcome.Log();
    EXPECT_TRUE(outcome.parameters.Find(argument.name)->HasError());
  }
  // A date out of range is told with the values that its parameter takes: the last mile's start date takes no weekday.
  const std::tuple<std::wstring, gp::Argument, bool> dates[] = {
      {L"MakeRouteAnalysisLayer", {L"time_of_day", L"1960-01-01"}, true},
      {L"MakeVehicleRoutingProblemAnalysisLayer", {L"default_date", L"1960-01-01"}, true},
      {L"MakeLastMileDeliveryAnalysisLayer", {L"earliest_route_start_date", L"1960-01-01"}, false},
      {L"MakeLastMileDeliveryAnalysisLayer", {L"earliest_route_start_date", L"1900-01-02"}, false},
  };
  // The flag tells whether the message should mention weekdays. The check at the end compares both
  // ways: the word has to appear for the tools that take them and has to be absent for the last
  // mile, even for a date in 1900.
  for (const auto& [tool, argument, takes_weekdays] : dates) {
    SCOPED_TRACE(ToUtf8(tool + L" " + argument.name + L"=" + argument.text));
    const ToolOutcome outcome = MakeLayer(tool, {argument});
    EXPECT_THAT(outcome.Codes(), ElementsAre(30093));
    EXPECT_THAT(outcome.Log(), HasSubstr("a date from 1970 to 9999."));
    EXPECT_EQ(outcome.Log().find("weekday") != std::string::npos, takes_weekdays) << outcome.Log();
  }
  // A list names the first entry that the network does not offer, as it was written.
  const ToolOutcome list = MakeLayer(L"MakeRouteLayer", {{L"accumulate_attribute_name", L"Meters;Meterz;Foo"}});
  // "Meters" is valid and "Meterz" is the first that is not, so the message quotes "Meterz" and
  // suggests the near match. "Foo" is wrong as well but is not mentioned, which keeps the list at
  // one error.
  EXPECT_THAT(list.Codes(), ElementsAre(30034));
  EXPECT_THAT(list.Log(), AllOf(HasSubstr("\"Meterz\""), HasSubstr("Did you mean Meters"), Not(HasSubstr("Foo"))));
  // A network that cannot be found and one given as a web address are refused with different codes
  // by the route tool.
  EXPECT_THAT(Run(L"MakeRouteAnalysisLayer", {{L"network_data_source", L"nowhere"}}).Codes(), ElementsAre(732));
  EXPECT_THAT(Run(L"MakeRouteAnalysisLayer", {{L"network_data_source", L"https://a.example"}}).Codes(),
              ElementsAre(30189));
  // Checks the whole test at once: after this many refused runs no workspace for layers exists. A
  // case that succeeds must not be added to this test, as it would create the file.
  EXPECT_FALSE(exists(folder_.path() / "network_analysis.lms"));
}

TEST_F(MakeLayerTools, ATravelModeInJsonThatCannotBeReadIsRefusedWithWhatIsWrongWithIt) {
  // Each broken mode starts from one that the town can read, so the single changed key is the only
  // possible reason for its refusal.
  const Json driving = town_->schema().FindTravelMode(L"Driving Time")->ToJson();
  // Works on a copy of the JSON, which leaves the original whole for the next case.
  const auto with = [&](std::wstring_view key, Json value) {
    Json changed = driving;
    changed.Set(key, std::move(value));
    return changed.ToString();
  };
  // Most cases put a value of the wrong type under a known key, such as the text "true" where a
  // boolean belongs. A unit that is text but unknown is quoted in the reason, and an impedance
  // name that is a number counts as lacking. The last text breaks off after a comma, so it fails
  // in the parser before any key is looked at.
  const std::pair<std::wstring, std::string> cases[] = {
      {with(L"useHierarchy", L"true"), R"(The travel mode's "useHierarchy" cannot be read.)"},
      {with(L"simplificationTolerance", L"10"), R"(The travel mode's "simplificationTolerance" cannot be read.)"},
      {with(L"uturnAtJunctions", 2), R"(The travel mode's "uturnAtJunctions" cannot be read.)"},
      {with(L"simplificationToleranceUnits", L"kovuFurlongs"),
       R"(The travel mode's "simplificationToleranceUnits" cannot be "kovuFurlongs".)"},
      {with(L"attributeParameterValues", Json::Object()),
       R"(The travel mode's "attributeParameterValues" cannot be read.)"},
      {with(L"impedanceAttributeName", 4), R"(The travel mode lacks "impedanceAttributeName".)"},
      {LR"({"impedanceAttributeName": "Minutes",)", "Invalid JSON: parse error at line 1"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(ToUtf8(text));
    const ToolOutcome outcome = MakeLayer(L"MakeRouteAnalysisLayer", {{L"travel_mode", text}});
    EXPECT_THAT(outcome.Codes(), ElementsAre(800)) << outcome.Log();
    // The message has two parts: the usual list of allowed values, then the reason. The code is
    // the same 800 as for an unknown name, so only the text tells the user what is wrong in the
    // JSON.
    EXPECT_THAT(outcome.Log(), AllOf(HasSubstr("The value is not one of: "), HasSubstr(reason)));
  }
  // A text that is no JSON object is taken for a name, which the list of names answers.
  for (const std::wstring_view text : {L"Flying", L"[4]"}) {
    // "[4]" is valid JSON but an array, so it is treated like "Flying" and not like a broken mode.
    const ToolOutcome outcome = MakeLayer(L"MakeRouteAnalysisLayer", {{L"travel_mode", std::wstring(text)}});
    EXPECT_THAT(outcome.Codes(), ElementsAre(800)) << outcome.Log();
    // The line ends right after the last listed name, "CUSTOM", which shows that no reason about
    // reading a travel mode was added.
    EXPECT_THAT(outcome.Log(), AllOf(HasSubstr("CUSTOM.\n"), Not(HasSubstr("travel mode")))) << outcome.Log();
  }
}

// The missing network is the one error: what was given with it is neither called missing nor held against a hierarchy
// that no network offers.
TEST_F(MakeLayerTools, WithoutANetworkOnlyTheNetworkIsMissing) {
  // The impedance cannot be checked without a network, and it must not be blamed for that: 735 is
  // the only code, and it belongs to the network parameter.
  const ToolOutcome outcome = Run(L"MakeServiceAreaLayer", {{L"impedance_attribute", L"Minutes"}});
  EXPECT_THAT(outcome.Codes(), ElementsAre(735)) << outcome.Log();
  EXPECT_TRUE(outcome.parameters.Find(L"in_network_dataset")->HasError());
  // A hierarchy that was asked for is still refused with trimming.
  const ToolOutcome asked = Run(L"MakeServiceAreaLayer", {{L"hierarchy", L"USE_HIERARCHY"}});
  // Contains is used because this run lacks its network as well, so the conflict between hierarchy
  // and trimming need not be the only error. Trimming was not given here; it conflicts because it
  // is on by default.
  EXPECT_THAT(asked.Codes(), Contains(30097)) << asked.Log();
  EXPECT_TRUE(asked.parameters.Find(L"polygon_trim")->HasError());
}

TEST_F(MakeLayerTools, AHierarchyCutoffThatTheSolverRefusesSaysWhy) {
  // The first number is the highest value of level 1, and 0 is below the smallest that is allowed.
  // The code is a general one, so the solver's own sentence has to be passed on for the user to
  // know what to change.
  const ToolOutcome outcome =
      MakeLayer(L"MakeRouteLayer", {{L"hierarchy", L"USE_HIERARCHY"}, {L"hierarchy_settings", L"0 100"}});
  EXPECT_THAT(outcome.Codes(), ElementsAre(30071));
  EXPECT_THAT(outcome.Log(), HasSubstr("Max value for hierarchy level 1 is less than one.")) << outcome.Log();
  EXPECT_TRUE(outcome.parameters.Find(L"hierarchy_settings")->HasError());
}

TEST_F(MakeLayerTools, AServiceAreaLayerOfARoutingServiceTrimsInFourUnitsOnly) {
  // Yards and feet are each tried with a service and with the town's network. Just one of the four
  // combinations, yards with a service, is refused, which shows that the limit depends on both.
  for (const auto& [units, refused] : {std::pair{L"100 Yards", true}, std::pair{L"100 Feet", false}}) {
    for (const bool service : {true, false}) {
      const ToolOutcome outcome = Run(L"MakeServiceAreaAnalysisLayer",
                                      {{L"network_data_source", service ? L"https://a.example" : town_->CatalogPath()},
                                       {L"polygon_trim_distance", units}});
      // The parameter's own message is examined and not the codes of the run, because a run given
      // a mere web address can fail for reasons that have nothing to do with trimming.
      const gp::Parameter& trim = *outcome.parameters.Find(L"polygon_trim_distance");
      // A code of 0 means that the parameter has no message. The condition reads as "(refused &&
      // service) ? 800 : 0".
      EXPECT_EQ(trim.message.code, refused && service ? 800 : 0) << ToUtf8(units) << service << outcome.Log();
      if (refused && service) {
        EXPECT_THAT(trim.message.text, testing::HasSubstr(L"Feet | Meters | Miles | Kilometers"));
      }
    }
  }
}

TEST_F(MakeLayerTools, ALastMileLayerOfARoutingServiceOffersTheLargerDistanceUnitsOnly) {
  using testing::ElementsAre;
  // "Inches" is a valid unit for a network in a workspace and not for a service, so one value
  // tests both lists. For a service the inches and the three smaller metric units drop out, and
  // the remaining units keep their order.
  for (const bool service : {true, false}) {
    const ToolOutcome outcome = Run(L"MakeLastMileDeliveryAnalysisLayer",
                                    {{L"network_data_source", service ? L"https://a.example" : town_->CatalogPath()},
                                     {L"distance_units", L"Inches"}});
    const gp::Parameter& units = *outcome.parameters.Find(L"distance_units");
    if (service) {
      EXPECT_THAT(units.domain.keywords,
                  ElementsAre(L"Miles", L"Kilometers", L"Feet", L"Yards", L"Meters", L"NauticalMiles"));
      EXPECT_EQ(units.message.code, 800) << outcome.Log();
    } else {
      EXPECT_THAT(units.domain.keywords, ElementsAre(L"Miles", L"Kilometers", L"Feet", L"Yards", L"Meters", L"Inches",
                                                     L"Centimeters", L"Millimeters", L"Decimeters", L"NauticalMiles"));
      EXPECT_EQ(units.message.code, 0) << outcome.Log();
    }
  }
}

TEST_F(MakeLayerTools, AHostThatCallsTheLastMileExportsMakesTheLayer) {
  // This test takes the place of a host and calls the exported functions itself, so it also has to
  // do what Run does for the others: keep the environment, fill in the parameters and save the
  // project. The same parameters object goes through both exports, so what validation writes to it
  // is there when the tool is executed.
  gp::Environment environment(folder_.path());
  gp::Parameters parameters = Require<gp::Tool>(gp::FindTool(L"MakeLastMileDeliveryAnalysisLayer"))->ParameterInfo();
  const Ref<Messages> messages = Make<Messages>();
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  parameters[L"network_data_source"].Give(town_->CatalogPath(), environment);
  parameters[L"layer_name"].Give(L"L", environment);
  // Validation comes before execution, as a host would call them. Success here is a precondition
  // for the rest, hence ASSERT.
  ASSERT_EQ(MakeLastMileDeliveryAnalysisLayer_Validate(&parameters, true, &environment, messages), S_OK);
  // The order matters: changes are begun before the tool runs and the map is saved after it.
  // Reopen looks for the layer in the saved project, so without SaveMap it would not find the new
  // layer.
  environment.BeginChanges();
  ASSERT_EQ(MakeLastMileDeliveryAnalysisLayer_Execute(&parameters, cancel, &environment, messages), S_OK)
      << ToUtf8(messages->All().empty() ? L"" : messages->All().back().text);
  environment.SaveMap();
  EXPECT_TRUE(As<IRZLastMileDeliverySolver>(Get(Reopen(), &IRZContextSource::get_Definition).solver));

  // A value that the tool refuses is told on its parameter alone by validation, and stops the run, which says why.
  parameters[L"travel_mode"].Give(L"CUSTOM", environment);
  const Ref<Messages> refused = Make<Messages>();
  // Validation returns S_OK even though it refuses "CUSTOM", and it adds nothing to the messages.
  // A host that looks at the return value alone would miss the error; it has to look at each
  // parameter's message.
  EXPECT_EQ(MakeLastMileDeliveryAnalysisLayer_Validate(&parameters, true, &environment, refused), S_OK);
  EXPECT_EQ(parameters[L"travel_mode"].message.code, 800);
  EXPECT_TRUE(refused->All().empty());
  // Execution is where the refusal becomes a failure. It returns E_FAIL, and the 800 that was only
  // on the parameter before is now among the messages too.
  EXPECT_EQ(MakeLastMileDeliveryAnalysisLayer_Execute(&parameters, cancel, &environment, refused), E_FAIL);
  EXPECT_THAT(refused->All(), Contains(testing::Field(&GPMessage::code, 800)));

  // A host that passes fewer parameters than the tool has is told so by the code alone.
  gp::Parameters too_few({parameters[0], parameters[1]});
  // A fresh list of messages, since the one above already holds the refusal and the last check
  // needs to see that nothing was added.
  const Ref<Messages> none = Make<Messages>();
  EXPECT_EQ(MakeLastMileDeliveryAnalysisLayer_Validate(&too_few, true, &environment, none), E_UNEXPECTED);
  EXPECT_EQ(MakeLastMileDeliveryAnalysisLayer_Execute(&too_few, cancel, &environment, none), E_UNEXPECTED);
  EXPECT_TRUE(none->All().empty());
}

// Only a fleet halts at a location that cannot be located unless told otherwise.
TEST_F(MakeLayerTools, EachLayerKeepsItsDefaultsOfInvalidLocationsAndDirections) {
  // The tool, whether it skips invalid locations by default, and its default for directions.
  // Without a value in the last one, directions are not checked for that tool.
  struct Case {
    const wchar_t* tool;
    bool skips_invalid;
    std::optional<bool> directions;
  };
  for (const auto& [tool, skips_invalid, directions] :
       {Case{L"MakeRouteAnalysisLayer", true, true}, Case{L"MakeClosestFacilityAnalysisLayer", true, false},
        Case{L"MakeServiceAreaAnalysisLayer", true, std::nullopt},
        Case{L"MakeODCostMatrixAnalysisLayer", true, std::nullopt},
        Case{L"MakeLocationAllocationAnalysisLayer", true, std::nullopt},
        Case{L"MakeVehicleRoutingProblemAnalysisLayer", false, true}}) {
    SCOPED_TRACE(ToUtf8(tool));
    // The tools take turns with the layer "L", so each run replaces the layer of the tool before
    // it. Nothing but the network and the name is given, which leaves the rest to the defaults.
    ASSERT_SUCCEEDS(Run(tool, {{L"network_data_source", town_->CatalogPath()}, {L"layer_name", L"L"}}, true));
    EXPECT_EQ(Saved(&Common::get_IgnoreInvalidLocations), skips_invalid);
    if (directions) {
      EXPECT_EQ(Saved(&IRZSolverDirectionsDefinition::get_DirectionsEnabled), *directions);
    }
  }
}

TEST_F(MakeLayerTools, AFleetLayerOfARoutingServiceOffersNoStraightLines) {
  for (const bool service : {true, false}) {
    const ToolOutcome outcome = Run(L"MakeVehicleRoutingProblemAnalysisLayer",
                                    {{L"network_data_source", service ? L"https://a.example" : town_->CatalogPath()},
                                     {L"line_shape", L"STRAIGHT_LINES"}});
    // The list depends on the network given in the same call, so the choice is narrowed after the
    // network is known. A value that was fine for a workspace is then refused with 800, and it is
    // not replaced by another shape.
    const gp::Parameter& shape = *outcome.parameters.Find(L"line_shape");
    if (service) {
      EXPECT_THAT(shape.domain.keywords, ElementsAre(L"NO_LINES", L"ALONG_NETWORK"));
      EXPECT_EQ(shape.message.code, 800) << outcome.Log();
    } else {
      EXPECT_THAT(shape.domain.keywords, ElementsAre(L"NO_LINES", L"STRAIGHT_LINES", L"ALONG_NETWORK"));
      EXPECT_EQ(shape.message.code, 0) << outcome.Log();
    }
  }
}

TEST_F(MakeLayerTools, ALastMileLayerShowsItsStartDateAsADayAndItsStartTimeAsATimeOfDay) {
  // Both parameters get a full date and time, and each keeps the half that it is about. The two
  // halves are chosen so that a mix-up shows: the day comes from a text with 06:00, the time from
  // one with 18:00.
  const ToolOutcome made = MakeLayer(
      L"MakeLastMileDeliveryAnalysisLayer",
      {{L"earliest_route_start_date", kSixInTheMorning}, {L"earliest_route_start_time", L"2026-03-14T18:00"}});
  ASSERT_SUCCEEDS(made);
  // The time of day is cut off: 46095.25 becomes 46095.
  EXPECT_EQ(made.parameters.Find(L"earliest_route_start_date")->Date()->days, std::floor(kThatTime));
  // The day is cut off and 18 of 24 hours remain, which is 0.75. As a date, a value below 1 has no
  // day of its own.
  EXPECT_EQ(made.parameters.Find(L"earliest_route_start_time")->Date()->days, 0.75);
}

TEST_F(MakeLayerTools, ALastMileLayerOffersOnlyItsTimedModesInTheOrderOfTheirCharacters) {
  // The town's names all begin with a capital, so they sort the same way under both rules. A mode
  // in lower case is needed to tell the rules apart.
  const TestNetwork network = Streets("A---B")
                                  .Adapt([](NetworkSchema& schema, Workspace&) {
                                    // Copied by value before it is added: push_back may move the
                                    // elements of the list, and a pointer into it would then no
                                    // longer be valid.
                                    TravelModeSettings bike = *schema.FindTravelMode(L"Driving Time");
                                    bike.name = L"bike time";
                                    schema.travel_modes.push_back(bike);
                                  })
                                  .Build(CreateWorkspace(PathText(folder_.path() / "other.lms")));
  // Only the network is given, because the list of modes is filled in from it. Whether the run
  // itself succeeds does not matter here.
  const auto offered = [&](std::wstring_view tool) {
    const ToolOutcome outcome = Run(tool, {{L"network_data_source", network->CatalogPath()}});
    return outcome.parameters.Find(L"travel_mode")->domain.keywords;
  };
  // Capitals come before small letters in the order of characters, so "bike time" is last.
  // "Driving Distance" is missing because its impedance is not a time, and "CUSTOM" because this
  // tool does not take it.
  EXPECT_THAT(offered(L"MakeLastMileDeliveryAnalysisLayer"),
              ElementsAre(L"Driving Time", L"Trucking Time", L"bike time"));
  // The other tools sort without regard to case and offer a mode of the user's own.
  EXPECT_THAT(offered(L"MakeRouteAnalysisLayer"),
              ElementsAre(L"bike time", L"Driving Distance", L"Driving Time", L"Trucking Time", L"CUSTOM"));
}

TEST_F(MakeLayerTools, ALayerWithoutANameGetsAFreeOneAndNoWarning) {
  // The same call is made twice. The first takes the plain name, and the second finds it in use
  // and adds a 2 instead of replacing the layer, so there is nothing to warn about.
  for (const std::wstring name : {L"Route Solver", L"Route Solver 2"}) {
    const ToolOutcome made = Run(L"MakeRouteAnalysisLayer", {{L"network_data_source", town_->CatalogPath()}});
    EXPECT_EQ(made.Text(L"out_network_analysis_layer"), name) << made.Log();
    EXPECT_THAT(made.Codes(Severity::kWarning), IsEmpty());
  }
  // A last-mile layer is named by its solver's display name.
  const ToolOutcome last_mile =
      Run(L"MakeLastMileDeliveryAnalysisLayer", {{L"network_data_source", town_->CatalogPath()}});
  EXPECT_EQ(last_mile.Text(L"out_network_analysis_layer"), L"Last Mile Delivery") << last_mile.Log();
}

// A list of layers, as DeleteNetworkAnalysisLayer takes, drops the blanks around each name: "Trip " there is "Trip".
TEST_F(MakeLayerTools, BlanksAroundALayerNameAreNoPartOfIt) {
  // Blanks on both sides are dropped on the parameter already, so the name that the outcome
  // reports is the one under which the layer can be found again.
  const ToolOutcome made = MakeLayer(L"MakeRouteAnalysisLayer", {}, L" Trip ");
  ASSERT_TRUE(made.succeeded) << made.Log();
  EXPECT_EQ(made.Text(L"layer_name"), L"Trip");
  ASSERT_TRUE(Reopen(L"Trip"));
  EXPECT_EQ(Reopen(L"Trip")->Name(), L"Trip");
  // The older tool trims as well: "Trip " meets the existing "Trip" and is refused. If the blank
  // counted, the project would hold two layers that a list of names could not tell apart.
  EXPECT_THAT(MakeLayer(L"MakeRouteLayer", {}, L"Trip ").Codes(), ElementsAre(30036));

  ASSERT_SUCCEEDS(
      Run(L"MakeNetworkDatasetLayer", {{L"in_network_dataset", town_->CatalogPath()}, {L"output_layer", L"Streets "}}));
  // The map is read anew from the project's folder. This is a layer of the network itself and not
  // an analysis layer, so it is looked up in the map directly.
  const Ref<carto::Layer> streets = Make<carto::Map>(folder_.path())->FindLayer(L"Streets");
  ASSERT_TRUE(streets);
  EXPECT_EQ(streets->Name(), L"Streets");
}

TEST_F(MakeLayerTools, ALayerIsReplacedOnlyWithLeaveAndMayBeItsSuccessorsNetwork) {
  ASSERT_SUCCEEDS(MakeLayer(L"MakeRouteAnalysisLayer"));
  // The layer "L" is both the source of the network and the name of the result. Replacing it is
  // the hard case, as the old layer must serve as input before it makes way for the new one.
  const Arguments on_itself = {{L"network_data_source", L"L"}, {L"layer_name", L"L"}};
  EXPECT_THAT(Run(L"MakeODCostMatrixAnalysisLayer", on_itself).Codes(), ElementsAre(30036));

  // A folder of shapefiles cannot hold the new layer.
  gp::Environment unfit(folder_.path());
  // Permission to overwrite is given here, so the name is no longer the obstacle, and the run gets
  // as far as the workspace that cannot hold the result.
  unfit.overwrite_outputs = true;
  unfit.SetSetting(gp::kWorkspaceSetting, PathText(folder_.path()));
  EXPECT_THAT(RunTool(L"MakeODCostMatrixAnalysisLayer", on_itself, unfit).Codes(), ElementsAre(1945));
  // The failed run must not have cost the user the old layer. It is still there and still a route
  // layer, so the old one may go only once the new one can be made.
  EXPECT_EQ(As<AnalysisMapLayer>(unfit.FindLayer(L"L"))->Kind(), SolverKind::kRoute);

  // Given --overwrite, the warning says what the run did and does not ask for it.
  const ToolOutcome replaced = Run(L"MakeODCostMatrixAnalysisLayer", on_itself, true);
  ASSERT_SUCCEEDS(replaced);
  // The name is the same as before, so the solver's kind is what shows that the layer was really
  // replaced.
  EXPECT_EQ(Reopen()->Kind(), SolverKind::kODCostMatrix);
  // The code is the same 30036 that refused the first attempt, now as a warning. The whole message
  // is compared, so its severity and wording are fixed too, including that it tells of the
  // replacement as a fact.
  EXPECT_THAT(replaced.messages,
              Contains(GPMessage{Severity::kWarning, 30036,
                                 L"layer_name: The project has a layer of this name. The run replaces it."}))
      << replaced.Log();
}

}  // namespace
}  // namespace kovu::test
