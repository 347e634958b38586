/*
 * Runs small location-allocation problems through the scripting solver object, several of them
 * beside the same problem solved with the layer tools. The fixture makes the input tables in the
 * test's town. Each test loads them, solves and reads the output classes back, mostly as columns
 * of text, so an expected value is the exact text of a cell and an empty one stands for a cell
 * without a value. Settings must be put and locations loaded before the solve whose result is
 * read. Other tests cover changed units, appended loads, null weights and values that are refused.
 */
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/travexor/scripting/scripting_project.h"
#include "travexor/scripting/location_allocation/location_allocation_result_object.h"
#include "travexor/scripting/location_allocation/location_allocation_solver_object.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

// Inputs and outputs are numbered by two separate enums, so Load takes the first three constants
// and Column the last three. Passing a constant of one group to the other's method would still
// compile, as all of them are int32_t here.
constexpr int32_t kFacilities = static_cast<int32_t>(LocationAllocationInput::kFacilities);
constexpr int32_t kDemand = static_cast<int32_t>(LocationAllocationInput::kDemandPoints);
constexpr int32_t kBarriers = static_cast<int32_t>(LocationAllocationInput::kBarriers);
constexpr int32_t kFacilitiesOut = static_cast<int32_t>(LocationAllocationOutput::kFacilities);
constexpr int32_t kDemandOut = static_cast<int32_t>(LocationAllocationOutput::kDemandPoints);
constexpr int32_t kLines = static_cast<int32_t>(LocationAllocationOutput::kLines);

using Result = GPRZLocationAllocationSolverResult;
using Texts = std::vector<std::wstring>;

// The member initialisers make both tables in the base fixture's town before a test body starts,
// so a test can pass the same path to the layer's AddLocations and, through OpenTable, to the
// object's Load.
class LocationAllocationAgainstTools : public ScriptingProject {
 protected:
  // Candidates beside AB and EF, demand beside BC and DE; from the middle of one street to that of a neighbouring
  // one takes a minute.
  std::wstring candidates_ = Places(L"Candidates", {"AB", "EF"});
  std::wstring demand_ = Places(L"Homes", {"BC", "DE"});

  /// Homes beside the middles of streets, each with its weight, or loaded without one where it has none.
  std::wstring Weighed(const std::wstring& name,
                       const std::vector<std::pair<std::string, std::optional<double>>>& homes) const {
    // The table goes into the town's own workspace, and the path returned at the end is that
    // workspace's path with the name added. Two tables in one test therefore need different names.
    const Ref<Table> table =
        town_.workspace()->CreateTable({name,
                                        {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
                                         {L"Name", FieldType::kString},
                                         {L"Weight", FieldType::kDouble}}});
    for (const auto& [street, weight] : homes) {
      const Ref<Geometry> shape = town_.Point(street, 0.5, 5);
      if (weight) {
        table->Insert({{L"Shape", shape}, {L"Name", FromUtf8(street)}, {L"Weight", *weight}});
      } else {
        // The Weight column is left out of the insert altogether rather than given a 0, so the row
        // holds whatever the table gives a field that was not set.
        table->Insert({{L"Shape", shape}, {L"Name", FromUtf8(street)}});
      }
    }
    return town_.workspace()->Path() + L"/" + name;
  }
};

TEST_F(LocationAllocationAgainstTools, GivesTheRowsOfTheLayerTools) {
  // The tool takes its count as text and the object below takes it as a number. Both must ask for
  // 2, or the comparison would be between two different problems.
  MakeLayer(L"MakeLocationAllocationAnalysisLayer", {{L"number_of_facilities_to_find", L"2"}});
  AddLocations(L"Facilities", candidates_);
  AddLocations(L"Demand Points", demand_);
  SolveLayer();

  const auto object = Script<GPRZLocationAllocationSolver>();
  ASSERT_OK(object->put_NumberOfFacilitiesToFind(2));
  // The false says that the load does not append to the locations already there; a later test
  // passes true and keeps them.
  ASSERT_OK(object->Load(kFacilities, OpenTable(candidates_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kDemand, OpenTable(demand_), nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));

  // The layer is solved first and stays as it is, so its columns serve as the expected values. The
  // field's name is added to a failure because the loop would otherwise not show which column
  // differed.
  for (const std::wstring_view field : {L"Name", L"FacilityType", L"DemandCount", L"DemandWeight"}) {
    EXPECT_EQ(Column(*result, kFacilitiesOut, field), LayerColumn(L"Facilities", field)) << ToUtf8(field);
  }
  for (const std::wstring_view field : {L"Name", L"FacilityID", L"AllocatedWeight"}) {
    // The layer is loaded under the name "Demand Points" but its rows are read under
    // "DemandPoints", without the space.
    EXPECT_EQ(Column(*result, kDemandOut, field), LayerColumn(L"DemandPoints", field)) << ToUtf8(field);
  }
  for (const std::wstring_view field : {L"Name", L"FacilityID", L"DemandID", L"Total_Minutes"}) {
    EXPECT_EQ(Column(*result, kLines, field), LayerColumn(L"LALines", field)) << ToUtf8(field);
  }
  // Each home goes to the candidate a minute away; the inputs' IDs are 2 and 4, the classes' 1 and 2.
  EXPECT_EQ(Column(*result, kDemandOut, L"FacilityID"), (Texts{L"1", L"2"}));
  // The OID fields lead back to the rows of the input tables, while FacilityID above counts within
  // the solver's own class. The second home thus has FacilityID 1's neighbour 2, but FacilityOID
  // 4.
  EXPECT_EQ(Column(*result, kDemandOut, L"FacilityOID"), (Texts{L"2", L"4"}));
  EXPECT_EQ(Column(*result, kDemandOut, L"DemandOID"), (Texts{L"2", L"4"}));
  EXPECT_EQ(Column(*result, kLines, L"DemandOID"), (Texts{L"2", L"4"}));
  EXPECT_EQ(Column(*result, kFacilitiesOut, L"FacilityOID"), (Texts{L"2", L"4"}));
}

TEST_F(LocationAllocationAgainstTools, TheScriptsUnitsChangeTheNumbersByExactFactorsOnly) {
  // The cutoff and the added time are given in the script's own time unit, so a caller that
  // changes the unit must convert both. With hours, 1.25 / 60 and 0.5 / 60 describe the same
  // problem as 1.25 and 0.5 minutes.
  const auto solve = [&](Units time, Units distance, double cutoff, double added) {
    const auto object = Script<GPRZLocationAllocationSolver>(time, distance);
    Check(object->put_NumberOfFacilitiesToFind(2));
    Check(object->put_DefaultMeasurementCutoff(cutoff));
    Check(object->Load(kFacilities, OpenTable(candidates_), nullptr, false, kNoRowLimit));
    Check(object->Load(kDemand, OpenTable(demand_), nullptr, false, kNoRowLimit));
    // The barrier lies three quarters along DE, between the home at the middle and E. The way to
    // the candidate on EF then costs 1 + 0.5 = 1.5 minutes.
    Check(object->Load(kBarriers, AddedTime("DE", added, 0.75), nullptr, false, kNoRowLimit));
    return Solve<Result>(*object);
  };
  // Between the home beside DE and E the barrier puts it 1.5 minutes from either candidate, beyond the cutoff of 1.25.
  const Ref<Result> metric = solve(Units::kMinutes, Units::kKilometers, 1.25, 0.5);
  const Ref<Result> imperial = solve(Units::kHours, Units::kMiles, 1.25 / 60, 0.5 / 60);
  // An empty FacilityOID marks the home that no candidate reaches within the cutoff. The home
  // still has its row, so the column keeps two entries.
  EXPECT_EQ(Column(*metric, kDemandOut, L"FacilityOID"), (Texts{L"2", L""}));
  EXPECT_EQ(Column(*imperial, kDemandOut, L"FacilityOID"), Column(*metric, kDemandOut, L"FacilityOID"));
  // The default cutoff works on the solve without being written to the demand rows, whose own
  // Cutoff stays empty.
  EXPECT_THAT(Column(*metric, kDemandOut, L"Cutoff"), ElementsAre(L"", L""));
  // Only the allocated home gets a line. The ASSERT also guards the at(0) calls below, which need
  // one row to be there.
  ASSERT_THAT(Column(*metric, kLines, L"Total_Minutes"), ElementsAre(L"1"));
  EXPECT_DOUBLE_EQ(std::stod(Column(*imperial, kLines, L"Total_Hours").at(0)), 1.0 / 60);
  // A time impedance still gives each line the travel mode's distance, though the script accumulates nothing.
  const auto kilometers = Column(*metric, kLines, L"Total_Kilometers");
  ASSERT_THAT(kilometers, ElementsAre(testing::Not(L"")));
  EXPECT_GT(std::stod(kilometers.at(0)), 0);
  // A mile is 1.609344 kilometres, so dividing the metric result by that factor must give the
  // imperial one.
  EXPECT_DOUBLE_EQ(std::stod(Column(*imperial, kLines, L"Total_Miles").at(0)), std::stod(kilometers.at(0)) / 1.609344);
}

TEST_F(LocationAllocationAgainstTools, AnEarlierResultKeepsItsRowsWhenTheObjectSolvesAgain) {
  const auto object = Script<GPRZLocationAllocationSolver>();
  ASSERT_OK(object->Load(kFacilities, OpenTable(candidates_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kDemand, OpenTable(Places(L"First", {"BC"})), nullptr, false, kNoRowLimit));
  const Ref<Result> first = Solve<Result>(*object);
  // The rows are read out before the object is touched again, as a later copy could already show
  // the effect of the second solve.
  const auto before = Everything(*first, {kFacilitiesOut, kDemandOut, kLines});
  // The true appends, so the home of the first load stays and the two of the second join it: 1 + 2
  // = 3 demand rows in the second result, against 1 in the first.
  ASSERT_OK(object->Load(kDemand, OpenTable(demand_), nullptr, true, kNoRowLimit));
  const Ref<Result> second = Solve<Result>(*object);
  EXPECT_EQ(Everything(*first, {kFacilitiesOut, kDemandOut, kLines}), before);
  EXPECT_EQ(Get(first, &IGPRZResultOutputs::get_Count, kDemandOut), 1);
  EXPECT_EQ(Get(second, &IGPRZResultOutputs::get_Count, kDemandOut), 3);
  // The OID 2 comes twice because each input table has its own row 2. After an appended load the
  // OID alone no longer tells which table a demand point came from.
  EXPECT_EQ(Column(*second, kDemandOut, L"DemandOID"), (Texts{L"2", L"2", L"4"}));
}

TEST_F(LocationAllocationAgainstTools, KeepsItsSettingsWithinBounds) {
  const auto object = Script<GPRZLocationAllocationSolver>();
  EXPECT_EQ(Get(object, &IGPRZLocationAllocationSolver::get_ProblemType), 5);
  ASSERT_OK(object->put_ProblemType(2));
  // Asking the solver beneath the object shows that the put reached it and was not merely
  // remembered by the script's side.
  EXPECT_EQ(Get(Require<IRZLocationAllocationSolver>(object->solver()), &IRZLocationAllocationSolver::get_ProblemType),
            LocationAllocationProblemType::kMaximizeCoverage);
  // The codes differ by setting and by kind of mistake, and a script can tell them apart: a
  // negative cutoff gives E_FAIL, one that is not a number E_INVALIDARG. A NaN needs a check of
  // its own, since it compares false with everything, including "less than 0".
  EXPECT_EQ(object->put_ProblemType(7), E_UNEXPECTED);
  EXPECT_EQ(object->put_DefaultMeasurementCutoff(-1.0), E_FAIL);
  EXPECT_EQ(object->put_DefaultMeasurementCutoff(std::numeric_limits<double>::quiet_NaN()), E_INVALIDARG);
  // Text that reads as a number is accepted and comes back as the number 15.
  ASSERT_OK(object->put_DefaultMeasurementCutoff(Variant(L"15")));
  EXPECT_EQ(Get(object, &IGPRZLocationAllocationSolver::get_DefaultMeasurementCutoff).ToDouble(), 15.0);
  EXPECT_EQ(object->put_NumberOfFacilitiesToFind(-1), E_FAIL);
  EXPECT_EQ(object->put_MeasurementTransformationModel(3), E_UNEXPECTED);
  EXPECT_EQ(object->put_AllocationLineShape(2), E_UNEXPECTED);
  EXPECT_EQ(object->put_TravelDirection(2), E_INVALIDARG);
}

// A demand point loaded with a null weight takes the field's default of 1, in the layer and in the script alike, and is
// allocated with it, not left out as a weight of 0 or less would be.
TEST_F(LocationAllocationAgainstTools, ARowLoadedWithoutAWeightCountsWithAWeightOfOne) {
  const std::wstring weighed = Weighed(L"Weighed", {{"BC", std::nullopt}, {"DE", 3.0}});
  MakeLayer(L"MakeLocationAllocationAnalysisLayer", {{L"number_of_facilities_to_find", L"2"}});
  AddLocations(L"Facilities", candidates_);
  AddLocations(L"Demand Points", weighed);
  SolveLayer();
  EXPECT_EQ(LayerColumn(L"DemandPoints", L"Weight"), (Texts{L"1", L"3"}));
  // With two facilities for two homes each facility serves one, so its DemandWeight is that home's
  // weight: 1 for the null and 3 for the other.
  EXPECT_EQ(LayerColumn(L"Facilities", L"DemandWeight"), (Texts{L"1", L"3"}));

  const auto object = Script<GPRZLocationAllocationSolver>();
  ASSERT_OK(object->put_NumberOfFacilitiesToFind(2));
  ASSERT_OK(object->Load(kFacilities, OpenTable(candidates_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kDemand, OpenTable(weighed), nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  EXPECT_EQ(Column(*result, kDemandOut, L"Weight"), (Texts{L"1", L"3"}));
  EXPECT_EQ(Column(*result, kFacilitiesOut, L"DemandWeight"), (Texts{L"1", L"3"}));
}

// The weighted totals of a line and of a facility are the same fields, in the impedance's minutes and in the
// script's time units, each a total times the weight it carries.
TEST_F(LocationAllocationAgainstTools, TheWeightedTotalsOfTheLinesAreThoseOfTheFacilities) {
  // The script's unit is hours while the impedance stays in minutes, which is why two weighted
  // fields are expected below instead of one.
  const auto object = Script<GPRZLocationAllocationSolver>(Units::kHours, Units::kMiles);
  ASSERT_OK(object->put_NumberOfFacilitiesToFind(1));
  ASSERT_OK(object->Load(kFacilities, OpenTable(candidates_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kDemand, OpenTable(Weighed(L"Heavy", {{"BC", 3.0}})), nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));

  // The names are kept in the order of the output's fields, and the comparison with the expected
  // list checks that order too.
  const auto weighted = [](const Result::OutputRows& rows) {
    Texts names;
    for (const auto& field : rows.fields) {
      if (field.field.name.starts_with(L"TotalWeighted_")) names.push_back(field.field.name);
    }
    return names;
  };
  const Texts expected{L"TotalWeighted_Minutes", L"TotalWeighted_Hours"};
  EXPECT_EQ(weighted(result->ReadOutput(kLines)), expected);
  EXPECT_EQ(weighted(result->ReadOutput(kFacilitiesOut)), expected);
  ASSERT_EQ(Column(*result, kLines, L"Total_Minutes"), (Texts{L"1"}));
  // The home beside BC is 1 minute from its candidate and weighs 3, so the weighted total is 1 * 3
  // = 3 minutes, or 3 / 60 = 0.05 hours.
  EXPECT_DOUBLE_EQ(Value(*result, kLines, L"TotalWeighted_Minutes"), 3.0);
  EXPECT_DOUBLE_EQ(Value(*result, kLines, L"TotalWeighted_Hours"), 3.0 / 60);
  // It is enough that one facility row carries the line's total, so the check does not depend on
  // how many rows the facilities have or on their order.
  EXPECT_THAT(Column(*result, kFacilitiesOut, L"TotalWeighted_Hours"),
              testing::Contains(Column(*result, kLines, L"TotalWeighted_Hours").at(0)));
}

// A cutoff of 0 is not negative, so the script keeps it; the solver, which needs one above 0, refuses it at the solve,
// before there is a result.
TEST_F(LocationAllocationAgainstTools, ACutoffOfZeroIsKeptAndRefusedAtTheSolve) {
  const auto object = Script<GPRZLocationAllocationSolver>();
  ASSERT_OK(object->put_DefaultMeasurementCutoff(0.0));
  EXPECT_EQ(Get(object, &IGPRZLocationAllocationSolver::get_DefaultMeasurementCutoff).ToDouble(), 0.0);
  ASSERT_OK(object->Load(kFacilities, OpenTable(candidates_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kDemand, OpenTable(demand_), nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> result;
  // OutcomeOf turns the failing call into a code and a description, so both can be compared. The
  // null result afterwards shows that the failed solve handed nothing out.
  const Outcome solved = OutcomeOf([&] { return object->Solve(&result); });
  EXPECT_EQ(solved.code, E_INVALIDARG);
  EXPECT_EQ(solved.description, "Invalid argument.");
  EXPECT_EQ(result, nullptr);
}

}  // namespace
}  // namespace kovu::test
