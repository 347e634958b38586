#include <gtest/gtest.h>

#include "engines/vrp/ruin_recreate.h"
#include "tests/travexor/vrp/general/test_problem.h"

namespace VRP::Testing {
namespace {

using Medium_density::Instance;
using Medium_density::Plan;
using Medium_density::Ruin_recreate;

// Recreation tries an order on the routes of its neighbours. When none of those routes may take it, as when only a
// far-off van carries its specialty, that van must still be tried, though it serves orders of its own.
TEST(RuinRecreate, AnOrderWhoseNeighboursRideOnRoutesThatCannotTakeItFindsTheOneThatCan) {
  Test_problem input;
  const Depot& home = input.depot({0, 0});
  Order& special = input.order({1, 0}, 1);
  special.add_specialty(7);
  const Order& near = input.order({1, 1}, 1);
  const Order& far = input.order({-5, 0}, 1);
  const Route& plain = input.route(home);
  Route& equipped = input.route(home);
  equipped.add_specialty(7);
  input.problem.set_impedance_calc_config({.largest_node = static_cast<int32_t>(input.calc.nodes.size()) - 1});
  input.problem.FinalizeProblem();
  // One neighbour each: the special order's is the plain order next to it.
  const Instance instance(input.problem, 1);
  const int special_client = instance.client_of(special.id);
  ASSERT_EQ(instance.neighbours[special_client], std::vector{instance.client_of(near.id)});

  Plan plan(instance, {});
  plan.set_clients(instance.vehicle_of(plain.id), {instance.client_of(near.id)});
  plan.set_clients(instance.vehicle_of(equipped.id), {instance.client_of(far.id)});
  Ruin_recreate recreation(instance, 10, 10);
  EXPECT_TRUE(recreation.recreate(plan, {special_client}, nullptr, true).empty());
  EXPECT_EQ(plan.route_of(special_client), instance.vehicle_of(equipped.id));
}

// Put back only where nothing breaks, an order goes to the cheapest place that breaks nothing, not nowhere because a
// cheaper place would overload its van.
TEST(RuinRecreate, OnlyFeasibleRecreationTakesTheCheapestPlaceThatBreaksNothing) {
  Test_problem input;
  const Depot& home = input.depot({0, 0});
  for (int k = 1; k <= 3; ++k) input.order({static_cast<double>(k), 0}, 1);
  input.route(home, 2);
  input.route(home, 2);
  input.problem.set_impedance_calc_config({.largest_node = static_cast<int32_t>(input.calc.nodes.size()) - 1});
  input.problem.FinalizeProblem();
  const Instance instance(input.problem, 2);
  Plan plan(instance, {});
  plan.set_clients(0, {0, 1});
  Ruin_recreate recreation(instance, 10, 10);
  EXPECT_TRUE(recreation.recreate(plan, {2}, nullptr, true).empty());
  EXPECT_EQ(plan.route_of(2), 1);
  EXPECT_TRUE(plan.feasible());
}

// With a fleet too small for its orders, every recreation tries each order left out again, which can take seconds; a
// search that must end asks before every order.
TEST(RuinRecreate, RecreationStopsWhenToldAndAnswersTheOrdersNotTried) {
  Test_problem input;
  const Depot& home = input.depot({0, 0});
  for (int k = 1; k <= 4; ++k) input.order({static_cast<double>(k), 0}, 1);
  input.route(home);
  input.problem.set_impedance_calc_config({.largest_node = static_cast<int32_t>(input.calc.nodes.size()) - 1});
  input.problem.FinalizeProblem();
  const Instance instance(input.problem, 2);
  Plan plan(instance, {});
  Ruin_recreate recreation(instance, 10, 10);
  int questions = 0;
  const auto stop_at_third = [&questions] { return ++questions == 3; };
  EXPECT_EQ(recreation.recreate(plan, {3, 1, 0, 2}, nullptr, true, stop_at_third), (std::vector{0, 2}));
  EXPECT_EQ(questions, 3);
  EXPECT_EQ(plan.route(0).clients.size(), 2u);
  EXPECT_EQ(plan.route_of(0), -1);
}

}  // namespace
}  // namespace VRP::Testing
