/*
 * Checks the matrices that Model derives from a small location-allocation problem, largely by
 * exact equality with products worked out by hand. Most tests take the two-by-two problem, change
 * the fields they care about and then build a Model, whose constructor reads the problem as it
 * stands at that moment. Costs and attractions are addressed as (demand point, facility), the same
 * order as the rows of Problem::reached. The remaining tests look at storage and structure
 * instead: how many cells a large sparse problem holds, and which facilities may compete.
 */
#include "travexor/location_allocation/model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/com/error.h"
#include "platform/com/hresult.h"

namespace kovu::location_allocation {
namespace {

/// Facility f reaches demand point d at the given impedance.
Problem TwoByTwo(ProblemType type, double ab, double cutoff = kNoCutoff) {
  Problem problem;
  problem.type = type;
  problem.facilities.resize(2);
  problem.demand_points = {{.weight = 2.0, .cutoff = cutoff}, {.weight = 3.0, .cutoff = cutoff}};
  // Row d lists the facilities that reach demand point d. Facility 0 is missing from row 1, so the
  // pair (1, 0) is the unreached one that several tests look at.
  problem.reached = {{{0, ab}, {1, 4.0}}, {{1, 5.0}}};
  return problem;
}

TEST(Model, APairAtTheCutoffOrJustBeyondIsWithinIt) {
  // The second impedance is about 2.3e-13 over the cutoff, far above the spacing of doubles near
  // 10, so a plain comparison with the cutoff would reject it.
  for (double impedance : {10.0, 10.0 + 0x1p-42}) {
    const Problem problem = TwoByTwo(ProblemType::kMaximizeCoverage, impedance, 10.0);
    Model model(problem);
    EXPECT_EQ(model.cost.Value(0, 0), impedance * 2.0);
  }
  // At 1e-9 over, the tolerance has ended and the pair costs the weight 2 times the penalty
  // factor, as if it were out of reach.
  const Problem problem = TwoByTwo(ProblemType::kMaximizeCoverage, 10.0 + 1e-9, 10.0);
  Model beyond(problem);
  EXPECT_EQ(beyond.cost.Value(0, 0), 2.0 * beyond.penalty_factor);
}

TEST(Model, UnreachedDemandCostsItsPenaltyAndAttendanceNothing) {
  const Problem problem = TwoByTwo(ProblemType::kMinimizeWeightedImpedance, 1.0);
  Model median(problem);
  EXPECT_EQ(median.cost.Value(1, 0), 3.0 * median.penalty_factor);
  // The factor is read from the model and only bounded from below, because it need not equal the
  // initial one.
  EXPECT_GE(median.penalty_factor, Model::kInitialPenaltyFactor);
  Problem attendance = TwoByTwo(ProblemType::kMaximizeAttendance, 0.5);
  for (DemandPoint& demand : attendance.demand_points) demand.transformation = Transformation::kPower;
  Model model(attendance);
  // Attendance is a gain, held as a negative cost, so zero is already the worst a pair can have
  // and an unreached pair needs no penalty.
  EXPECT_EQ(model.cost.Value(1, 0), 0.0);
  // Nearer than 1 attracts the whole weight.
  EXPECT_EQ(model.cost.Value(0, 0), -2.0);
  // Facility 1 lies at impedance 4, so the power transformation leaves a quarter of the weight 2:
  // a cost of -0.5.
  EXPECT_EQ(model.cost.Value(0, 1), -2.0 * std::pow(4.0, -1.0));
}

TEST(Model, AnOverflowingTransformationMarksTheModel) {
  Problem problem = TwoByTwo(ProblemType::kMinimizeWeightedImpedance, 1.0);
  EXPECT_FALSE(Model(problem).impedance_overflow);
  problem.demand_points[0].transformation = Transformation::kExponential;
  // Even at impedance 1 this asks for e to the power 1000, while a double ends near e to the power
  // 709. The constructor still returns and reports the overflow through the flag.
  problem.demand_points[0].parameter = 1000.0;
  EXPECT_TRUE(Model(problem).impedance_overflow);
}

TEST(Model, AGroupSharesItsAverageAndAvoidsAFacilityThatMissesAMember) {
  Problem problem = TwoByTwo(ProblemType::kMinimizeWeightedImpedance, 10.0);
  problem.reached[1] = {{0, 10.0}, {1, 5.0}};
  problem.demand_points[0].group = 0;
  problem.demand_points[1].group = 0;
  Model model(problem);
  // Facility 0: weighted 20 and 30, average 25 for both.
  EXPECT_EQ(model.cost.Value(0, 0), 25.0);
  EXPECT_EQ(model.cost.Value(1, 0), 25.0);
  // Facility 1: weighted 8 and 15.
  EXPECT_EQ(model.cost.Value(0, 1), 11.5);
  // Facility 0 now reaches only one member of the group. Both members then pay for it, each with
  // its own weight times the penalty factor; these penalties are not averaged to 2.5 times the
  // factor.
  problem.reached[1] = {{1, 5.0}};
  Model missing(problem);
  EXPECT_EQ(missing.cost.Value(0, 0), 2.0 * missing.penalty_factor);
  EXPECT_EQ(missing.cost.Value(1, 0), 3.0 * missing.penalty_factor);
}

TEST(Model, GroupsThatNoFacilityServesWhole) {
  Problem problem = TwoByTwo(ProblemType::kMinimizeWeightedImpedance, 10.0);
  // Facility 0 reaches only demand point 0 and so does facility 1, which leaves no facility that
  // reaches both members of the group.
  problem.reached[1] = {};
  problem.demand_points[0].group = 0;
  problem.demand_points[1].group = 0;
  try {
    Model model(problem);
    // FAIL returns from the test when the constructor did not throw. The catch is written out
    // because the error code matters, not just the exception type.
    FAIL() << "built";
  } catch (const HrException& error) {
    EXPECT_EQ(error.Code(), E_POINTER);
  }
}

TEST(Model, ARebuildForSomeDemandPointsKeepsNothingOfTheLast) {
  const Problem problem = TwoByTwo(ProblemType::kMinimizeWeightedImpedance, 1.0);
  Model model(problem);
  // Proves that the first build left a cost in row 0, without which the checks for leftovers below
  // would mean nothing.
  ASSERT_EQ(model.cost.Value(0, 0), 2.0);
  // The list has one entry per demand point and is not a list of indices: the 0 leaves demand
  // point 0 out, the 1 takes demand point 1 in, at 5 x 3 = 15.
  model.BuildCostMatrix(ProblemType::kMaximizeCoverage, {0, 1});
  EXPECT_TRUE(model.cost.StoredCells(0).empty());
  EXPECT_EQ(model.cost.Value(0, 0), 0.0);
  EXPECT_EQ(model.cost.Value(1, 1), 15.0);
}

TEST(Model, TheUncoveredCostEvensOutDemandThatNothingCovers) {
  const Problem problem = TwoByTwo(ProblemType::kMaximizeCoverageMinimizeFacilities, 1.0, 4.5);
  Model model(problem);
  // Demand point 1 is only reached beyond its cutoff.
  EXPECT_EQ(model.uncovered_cost, 3.0 * model.largest_cost);
  // The row holds no cells; its default carries the cost, so each facility costs this demand point
  // the same and it cannot sway the choice between them.
  EXPECT_TRUE(model.cost.StoredCells(1).empty());
  EXPECT_EQ(model.cost.RowDefault(1), model.uncovered_cost);
}

TEST(Model, MemoryFollowsTheReachedPairs) {
  // 2000 facilities and 3000 demand points, each reached by the three facilities nearest on a line.
  Problem problem;
  problem.facilities.resize(2000);
  problem.demand_points.resize(3000);
  for (int32_t d = 0; d < 3000; ++d) {
    // Integer division maps 0..2999 onto 0..1999. The clamping below cuts the rows at both ends to
    // two facilities, which is why the cell count is an upper bound.
    const int32_t nearest = d * 2 / 3;
    std::vector<ReachedFacility> row;
    for (int32_t f = std::max(0, nearest - 1); f <= std::min(1999, nearest + 1); ++f) row.push_back({f, 1.0 + f});
    problem.reached.push_back(row);
  }
  Model model(problem);
  // A full matrix would take 6,000,000 cells against the 9,000 allowed here, so unreached pairs
  // must not be stored.
  EXPECT_LE(model.cost.HeldCells(), 3u * 3000u);
}

TEST(Model, FacilitiesCompeteWhereTheyCoverACommonDemandPoint) {
  // Facility 0 and 1 share demand point 0, 1 and 2 share 1 within its cutoff, 3 covers 2 alone, 2 reaches 2 beyond it.
  Problem problem;
  problem.type = ProblemType::kMaximizeCapacitatedCoverage;
  problem.facilities.resize(5, {.capacity = 10});
  problem.demand_points.resize(3, {.weight = 1, .cutoff = 5});
  // Facility 2 reaches demand point 1 at exactly the cutoff of 5, which counts, and demand point 2
  // at 6, which does not. It therefore competes with 1 but not with 3.
  problem.reached = {{{0, 1.0}, {1, 2.0}}, {{1, 1.0}, {2, 5.0}}, {{3, 1.0}, {2, 6.0}}};
  problem.has_default_cutoff = true;
  const Model model(problem);
  ASSERT_TRUE(model.interaction);
  std::string bits;
  for (int32_t f = 0; f < 5; ++f) {
    for (int32_t g = 0; g < 5; ++g) bits += model.interaction->MayCompete(f, g) ? '1' : '.';
    bits += ' ';
  }
  // One group per facility. A facility competes with itself once it covers something; facility 4
  // covers nothing, so its group is empty even on the diagonal.
  EXPECT_EQ(bits, "11... 111.. .11.. ...1. ..... ");
  // Without a cutoff for the whole problem, nor for other problem types, there is none.
  problem.has_default_cutoff = false;
  EXPECT_FALSE(Model(problem).interaction);
  problem.has_default_cutoff = true;
  problem.type = ProblemType::kMaximizeCoverage;
  EXPECT_FALSE(Model(problem).interaction);
}

TEST(Model, FacilityInteractionsAreNotBuiltWhereMostPairsCompete) {
  // Each inner list names the facilities that cover one demand point.
  const std::vector<std::vector<int32_t>> few{{0, 1}, {2}};
  EXPECT_TRUE(FacilityInteraction::WorthBuilding(3, few));
  const std::vector<std::vector<int32_t>> all(4, {0, 1, 2});
  EXPECT_FALSE(FacilityInteraction::WorthBuilding(3, all));
  // The same short lists are refused here because of the number of facilities alone.
  EXPECT_FALSE(FacilityInteraction::WorthBuilding(65536, few));
  // Ordered pairs are counted, the diagonal included: four from {0, 1} and one from {2}.
  EXPECT_EQ(FacilityInteraction(3, few).SetCount(), 5);
}

TEST(Model, AttractionsFollowTheFacilityWeight) {
  Problem problem = TwoByTwo(ProblemType::kMaximizeMarketShare, 0.0);
  problem.facilities[1].weight = 8.0;
  Model model(problem);
  // At impedance 0 a quotient of weight and impedance has no value, so the initial penalty factor
  // stands in as a finite attraction.
  EXPECT_EQ(model.attraction.Value(0, 0), Model::kInitialPenaltyFactor);
  // Facility weight 8 over impedance 4. The demand weight of 2 has no part in it.
  EXPECT_EQ(model.attraction.Value(0, 1), 2.0);
  // Minus one marks a pair that is not reached, which keeps it apart from a weak attraction.
  EXPECT_EQ(model.attraction.Value(1, 0), -1.0);
}

}  // namespace
}  // namespace kovu::location_allocation
