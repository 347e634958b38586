/*
 * Solves seeded random problems with the MediumDensity engine, once per seed to put the result
 * through the solution checker, and twice per seed to compare the routes of both runs. Each
 * problem is first stripped in place to what the engine accepts, which has to happen before
 * Md_solve finalizes it.
 */
#include <string>

#include <gtest/gtest.h>

#include "tests/engines/vrp/md_solve.h"
#include "tests/travexor/vrp/general/random_problem.h"
#include "tests/travexor/vrp/general/solution_checker.h"

namespace VRP::Testing {
namespace {

/// The random problems of the built-in engine's tests, less what this engine refuses: breaks, renewals, pairs and
/// second windows.
std::unique_ptr<Test_problem> supported_problem(unsigned seed) {
  auto input = random_problem(seed);
  Problem& problem = input->problem;
  for (const auto& [id, route] : problem.routes()) {
    Route& editable = *problem.find_route(id);
    editable.breaks.clear();
    editable.renewals.clear();
  }
  // The IDs are gathered first, so that removing orders cannot disturb the loop over the pairs.
  std::vector<int32_t> paired;
  for (const Order_pair& pair : problem.order_pairs())
    paired.push_back(pair.first->id), paired.push_back(pair.second->id);
  for (int32_t id : paired) problem.remove_order(id);
  for (const auto& [id, order] : problem.orders()) {
    Time_window& window = problem.find_order(id)->time_window;
    window.gap_start = window.gap_end = kInfinity;
    window.classify();
  }
  for (const auto& [id, depot] : problem.depots()) {
    Time_window& window = const_cast<Depot&>(depot).time_window;
    window.gap_start = window.gap_end = kInfinity;
    window.classify();
  }
  return input;
}

TEST(MediumDensityRandomProblems, EverySolutionPassesTheCheckerWithEveryMoveVerified) {
  int solved = 0;
  int served = 0;
  // Stops at the first seed with a failure, including the non-fatal ones of the checker.
  for (unsigned seed = 0; seed < 80 && !testing::Test::HasFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto input = supported_problem(seed);
    Md_overrides overrides;
    overrides.numbers[L"VrpMdIterations"] = 200;
    overrides.numbers[L"VrpMdVerifyMoves"] = 1;
    overrides.texts[L"VrpMdParallel"] = L"ThreadCount=2";
    Md_solve solve(*input, nullptr, &overrides);
    ASSERT_EQ(solve.created(), Status::kOk);
    ASSERT_EQ(solve.run(), Status::kOk);
    const Routes_export routes = solve.solution().export_routes();
    // Plans with violations are neither checked nor counted; the totals after the loop keep the
    // test from passing with too few left.
    if (std::ranges::any_of(routes.routes, &Route_export::violations)) continue;
    check_solution(input->problem, solve.solution());
    ++solved;
    served += solve.solution().summary().assigned_order_count;
  }
  // With 60 plans solved, for example, more than 300 orders must have been served.
  EXPECT_GT(solved, 50);
  EXPECT_GT(served, solved * 5);
}

TEST(MediumDensityRandomProblems, TheSameSeedGivesTheSameRoutesOnSeveralThreads) {
  for (unsigned seed : {3u, 11u, 25u}) {
    std::string routes[2];
    // Each run gets a freshly generated problem, since solving finalizes and works on the one it
    // is given.
    for (std::string& text : routes) {
      auto input = supported_problem(seed);
      Md_overrides overrides;
      overrides.numbers[L"VrpMdIterations"] = 300;
      overrides.texts[L"VrpMdParallel"] = L"ThreadCount=3";
      Md_solve solve(*input, nullptr, &overrides);
      ASSERT_EQ(solve.run(), Status::kOk);
      // The bar closes each route, so the same orders split differently compare unequal: "1 2|3|"
      // against "1|2 3|".
      for (const auto& [id, route] : input->problem.routes()) text += solve.stops(id) + "|";
    }
    EXPECT_EQ(routes[0], routes[1]) << "seed " << seed;
  }
}

}  // namespace
}  // namespace VRP::Testing
