#include <gtest/gtest.h>

#include "engines/vrp/ruin_recreate.h"
#include "engines/vrp/search.h"
#include "tests/travexor/vrp/general/test_problem.h"

namespace VRP::Testing {
namespace {

using Medium_density::default_iterations;
using Medium_density::default_patience;
using Medium_density::improve_plan;
using Medium_density::Instance;
using Medium_density::Plan;
using Medium_density::Ruin_recreate;
using Medium_density::Search_settings;

/// Six orders on a line and two vans, planned by insertion alone.
class SmallSearch : public testing::Test {
 protected:
  void SetUp() override {
    const Depot& home = input_.depot({0, 0});
    for (int k = 1; k <= 6; ++k) input_.order({static_cast<double>(k % 2 ? k : -k), 1}, 1);
    input_.route(home);
    input_.route(home);
    input_.problem.set_impedance_calc_config({.largest_node = static_cast<int32_t>(input_.calc.nodes.size()) - 1});
    input_.problem.FinalizeProblem();
    instance_.emplace(input_.problem, 5);
    plan_.emplace(*instance_, Medium_density::Penalties{});
    Ruin_recreate(*instance_, 10, 10).recreate(*plan_, {0, 1, 2, 3, 4, 5}, nullptr, true);
    ASSERT_EQ(plan_->unassigned_count(), 0);
  }

  Test_problem input_;
  std::optional<Instance> instance_;
  std::optional<Plan> plan_;
};

// A small problem gets the most iterations; its best plan is found in a few of them, and the search ends once the
// floor of the patience has brought nothing better, at the same point on every run.
TEST_F(SmallSearch, TheDefaultBudgetEndsOnceTheSearchStopsImproving) {
  const int64_t budget = default_iterations(instance_->client_count());
  ASSERT_EQ(budget, 20000);
  Plan first = *plan_;
  const auto report = improve_plan(first, {.threads = 2}, nullptr);
  EXPECT_LT(report.iterations, budget);
  EXPECT_GE(report.iterations, 2 * default_patience(0));
  Plan again = *plan_;
  EXPECT_EQ(improve_plan(again, {.threads = 2}, nullptr).iterations, report.iterations);
  EXPECT_DOUBLE_EQ(again.cost(), first.cost());
}

TEST_F(SmallSearch, AGivenNumberOfIterationsRunsInFull) {
  const auto report = improve_plan(*plan_, {.threads = 2, .iterations = 6000}, nullptr);
  EXPECT_EQ(report.iterations, 2 * 6000);
}

}  // namespace
}  // namespace VRP::Testing
