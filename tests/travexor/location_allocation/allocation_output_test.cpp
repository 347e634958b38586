/*
 * Checks that the output built from a solved problem agrees with the solution behind it. Each test
 * fills a Problem by hand, makes a Model of it, solves it, and passes the same model and the
 * solution to BuildAllocationOutput. The outer list of reached runs parallel to demand_points, and
 * its pairs hold a facility index and an impedance. A demand point that no facility serves gets no
 * line and has -1 as its facility.
 */
#include "travexor/location_allocation/allocation_output.h"

#include <cmath>

#include <gtest/gtest.h>

namespace kovu::location_allocation {
namespace {

TEST(AllocationOutput, AttendanceWritesTheWeightAttracted) {
  Problem problem;
  problem.type = ProblemType::kMaximizeAttendance;
  problem.facilities = {{.type = FacilityType::kRequired}, {}, {}};
  problem.demand_points = {{.weight = 5.0, .cutoff = 10.0}, {.weight = 2.0, .cutoff = 10.0}};
  // By default the attraction falls in a straight line to nothing at the cutoff: facility 0 draws
  // 5 x (1 - 4/10) = 3, while facility 1 would draw only 2. The second demand point is 12 away,
  // beyond its cutoff of 10.
  problem.reached = {{{0, 4.0}, {1, 6.0}}, {{2, 12.0}}};
  Model model(problem);
  const Solution solution = SolveProblem(model, nullptr);
  const AllocationOutput output = BuildAllocationOutput(model, solution);
  ASSERT_EQ(output.lines.size(), 1u);
  EXPECT_EQ(output.lines[0].facility, 0);
  EXPECT_EQ(output.lines[0].weight, 3.0);
  // The impedance is multiplied by the weight attracted, 3 x 4 = 12, not by the full weight of 5.
  EXPECT_EQ(output.lines[0].weighted_impedance, 12.0);
  EXPECT_EQ(output.facilities[0].type, FacilityType::kRequired);
  EXPECT_EQ(output.facilities[0].demand_count, 1);
  EXPECT_EQ(output.facilities[1].type, FacilityType::kCandidate);
  EXPECT_EQ(output.facilities[1].demand_count, 0);
  EXPECT_EQ(output.demand_points[0].facility, 0);
  EXPECT_FALSE(output.demand_points[1].allocated);
  EXPECT_EQ(output.demand_points[1].facility, -1);
}

TEST(AllocationOutput, AttendanceWritesTheWeightThatTheSolveAttractedByTheDemandPointsOwnParameter) {
  // A demand point's own parameter keeps its sign, and the lines weigh what the objective counted.
  struct Case {
    Transformation transformation;
    double parameter;
    double expected;
  };
  // The weight is divided by impedance^parameter or by exp(parameter x impedance). At impedance 4,
  // power 2 gives 5/16 and exponential 0.5 gives 5/e^2. A negative parameter makes the weight grow
  // with distance: power -1 gives 5 x 4 = 20.
  for (const Case& c : {Case{Transformation::kPower, -1.0, 5.0 * 4.0}, Case{Transformation::kPower, 2.0, 5.0 / 16.0},
                        Case{Transformation::kExponential, -0.5, 5.0 * std::exp(2.0)},
                        Case{Transformation::kExponential, 0.5, 5.0 / std::exp(2.0)}}) {
    Problem problem;
    problem.type = ProblemType::kMaximizeAttendance;
    problem.facilities.resize(1);
    problem.demand_points = {
        {.weight = 5.0, .cutoff = 10.0, .transformation = c.transformation, .parameter = c.parameter}};
    problem.reached = {{{0, 4.0}}};
    Model model(problem);
    const Solution solution = SolveProblem(model, nullptr);
    const AllocationOutput output = BuildAllocationOutput(model, solution);
    ASSERT_EQ(output.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(output.lines[0].weight, c.expected) << c.parameter;
    // The objective is minimized, so attracted weight enters it with a minus sign.
    EXPECT_DOUBLE_EQ(output.lines[0].weight, -solution.allocation.objective) << c.parameter;
    EXPECT_DOUBLE_EQ(output.demand_points[0].allocated_weight, c.expected) << c.parameter;
  }
}

TEST(AllocationOutput, CoverageLeavesDemandBeyondItsCutoffUnallocated) {
  Problem problem;
  problem.type = ProblemType::kMaximizeCoverage;
  problem.facilities_to_locate = 1;
  problem.facilities.resize(2);
  problem.demand_points = {
      {.weight = 1.0, .cutoff = 5.0}, {.weight = 4.0, .cutoff = 5.0}, {.weight = 3.0, .cutoff = 5.0}};
  // Facility 0 covers only the first demand point, weight 1. Facility 1 covers the other two,
  // weight 4 + 3 = 7, and is chosen. The first demand point does reach facility 1, but at 9
  // against a cutoff of 5, so its weight stays unallocated.
  problem.reached = {{{0, 2.0}, {1, 9.0}}, {{0, 7.0}, {1, 3.0}}, {{1, 4.0}}};
  Model model(problem);
  const Solution solution = SolveProblem(model, nullptr);
  const AllocationOutput output = BuildAllocationOutput(model, solution);
  ASSERT_EQ(solution.allocation.facilities, std::vector<int32_t>{1});
  EXPECT_EQ(output.allocated_weight, 7.0);
  EXPECT_EQ(output.allocated_weighted_impedance, 4.0 * 3.0 + 3.0 * 4.0);
  EXPECT_EQ(output.unallocated_weight, 1.0);
  EXPECT_EQ(output.chosen_count, 1);
  EXPECT_EQ(output.facilities[1].type, FacilityType::kChosen);
  // A facility's impedance is the plain sum 3 + 4, without weights. The covered weight above is
  // also 7, but from 4 + 3.
  EXPECT_EQ(output.facilities[1].impedance, 7.0);
}

TEST(AllocationOutput, CapacitatedCoverageWeighsEachLineByItsImpedance) {
  // The squared impedance only ranks the allocations; a line's weighted impedance is weight x impedance, and so are
  // the sums, for every transformation.
  for (const Transformation transformation :
       {Transformation::kLinear, Transformation::kPower, Transformation::kExponential}) {
    SCOPED_TRACE(static_cast<int>(transformation));
    Problem problem;
    problem.type = ProblemType::kMaximizeCapacitatedCoverage;
    problem.facilities_to_locate = 1;
    problem.facilities = {{.capacity = 20.0}, {.capacity = 20.0}};
    const DemandPoint demand{.weight = 5.0, .cutoff = 30.0, .transformation = transformation, .parameter = 0.5};
    problem.demand_points = {demand,
                             {.weight = 3.0, .cutoff = 30.0, .transformation = transformation, .parameter = 0.5}};
    // Facility 0 can serve both demand points, 5 + 3 = 8 of its capacity of 20, and facility 1
    // only the second. With one to locate, facility 0 wins, although the second demand point lies
    // nearer to facility 1.
    problem.reached = {{{0, 23.0}}, {{0, 4.0}, {1, 2.0}}};
    Model model(problem);
    const Solution solution = SolveProblem(model, nullptr);
    const AllocationOutput output = BuildAllocationOutput(model, solution);
    ASSERT_EQ(output.lines.size(), 2u);
    for (const AllocationLine& line : output.lines) {
      EXPECT_EQ(line.facility, 0);
      EXPECT_EQ(line.weighted_impedance, line.weight * line.impedance);
    }
    EXPECT_EQ(output.allocated_weight, 8.0);
    // This is 127; squared impedances would give 5 x 529 + 3 x 16 = 2693, so a mix-up of the two
    // shows clearly.
    EXPECT_EQ(output.allocated_weighted_impedance, 5.0 * 23.0 + 3.0 * 4.0);
    EXPECT_EQ(output.facilities[0].weighted_impedance, 5.0 * 23.0 + 3.0 * 4.0);
  }
}

TEST(AllocationOutput, NothingWithinReachLeavesEveryDemandPointUnallocated) {
  // As when barriers cut every demand point off: whatever the type and the number to locate, the solve allocates
  // nothing, and all the weight is unallocated.
  for (const ProblemType type : {ProblemType::kMinimizeWeightedImpedance, ProblemType::kMaximizeCoverage,
                                 ProblemType::kMaximizeCoverageMinimizeFacilities, ProblemType::kMaximizeAttendance,
                                 ProblemType::kMaximizeMarketShare, ProblemType::kTargetMarketShare,
                                 ProblemType::kMaximizeCapacitatedCoverage}) {
    for (const int32_t p : {1, 2}) {
      // One number carries both loop values: a type with the value 3 and p = 2 shows as 32.
      SCOPED_TRACE(static_cast<int>(type) * 10 + p);
      Problem problem;
      problem.type = type;
      problem.facilities_to_locate = p;
      problem.facilities = {{.capacity = 5.0}, {.capacity = 5.0}, {.capacity = 5.0}};
      problem.demand_points = {{.weight = 2.0, .cutoff = 10.0}, {.weight = 3.0, .cutoff = 10.0}};
      problem.reached = {{}, {}};
      Model model(problem);
      const Solution solution = SolveProblem(model, nullptr);
      const AllocationOutput output = BuildAllocationOutput(model, solution);
      EXPECT_TRUE(output.lines.empty());
      EXPECT_EQ(output.allocated_weight, 0.0);
      EXPECT_EQ(output.unallocated_weight, 5.0);
      // No facility counts as chosen, even though p asks for one or two.
      EXPECT_EQ(output.chosen_count, 0);
      for (const DemandOutput& demand : output.demand_points) EXPECT_EQ(demand.facility, -1);
    }
  }
}

}  // namespace
}  // namespace kovu::location_allocation
