#include <algorithm>
#include <numeric>
#include <random>

#include <gtest/gtest.h>

#include "engines/vrp/local_search.h"
#include "tests/travexor/vrp/general/test_problem.h"

namespace VRP::Testing {
namespace {

using Medium_density::Instance;
using Medium_density::Outline;
using Medium_density::Penalties;
using Medium_density::Plan;
using Medium_density::Route_price;
using Medium_density::Segment;
using Medium_density::Segment_builder;

double uniform(std::mt19937& random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

/// Orders at random places with random windows, loads in two dimensions, overtime and soft-window lateness; two vans
/// with random rates, start flexibility and limits.
void randomize(Instance& instance, std::mt19937& random) {
  instance.dimensions = 2;
  instance.has_soft_windows = random() % 2;
  instance.lateness_rate = uniform(random, 0, 3);
  for (Medium_density::Client& client : instance.clients) {
    client.service = uniform(random, 0, 5);
    client.earliest = uniform(random, 0, 60);
    client.latest = client.earliest + uniform(random, 0, 30);
    client.hard_latest = random() % 3 ? client.latest + uniform(random, 0, 30) : kInfinity;
    for (int d = 0; d < 2; ++d) client.delivery[d] = uniform(random, 0, 3), client.pickup[d] = uniform(random, 0, 3);
  }
  for (Medium_density::Vehicle& vehicle : instance.vehicles) {
    Cost_params& costs = vehicle.costs;
    costs.fixed_cost = random() % 2 ? uniform(random, -10, 20) : 0;
    costs.cost_per_unit_time = random() % 4 ? uniform(random, 0, 2) : 0;
    costs.cost_per_unit_overtime = costs.cost_per_unit_time + uniform(random, 0, 2);
    costs.cost_per_unit_distance = random() % 4 ? uniform(random, 0, 2) : 0;
    vehicle.overtime_start = uniform(random, 0, 80);
    vehicle.start_earliest = uniform(random, 0, 20);
    vehicle.start_latest = vehicle.start_earliest + uniform(random, 0, 40);
    vehicle.start_service = uniform(random, 0, 3);
    vehicle.max_time = uniform(random, 40, 200);
    vehicle.max_travel = uniform(random, 20, 200);
    vehicle.max_distance = uniform(random, 20, 200);
    for (int d = 0; d < 2; ++d) vehicle.capacity[d] = uniform(random, 2, 12);
  }
}

// Moves are skipped on a floor of their price taken from outlines. It must never exceed the price the full evaluation
// gives for the same stops, for every piece the moves build it from: prefixes and suffixes, spans of a route taken from
// its prefixes, and orders brought over from another route's matrix.
TEST(PriceFloor, NeverExceedsTheFullPriceOfARandomMove) {
  std::mt19937 random(7);
  int priced = 0;
  for (int trial = 0; trial < 150; ++trial) {
    Test_problem input;
    const Depot& home = input.depot({uniform(random, -5, 5), uniform(random, -5, 5)});
    const int n = 5 + static_cast<int>(random() % 6);
    for (int k = 0; k < n; ++k) input.order({uniform(random, -20, 20), uniform(random, -20, 20)}, 1);
    input.route(home);
    input.route(home);
    input.problem.set_impedance_calc_config({.largest_node = static_cast<int32_t>(input.calc.nodes.size()) - 1});
    input.problem.FinalizeProblem();
    Instance instance(input.problem, 5);
    randomize(instance, random);
    Plan plan(instance, Penalties{uniform(random, 0.1, 5), uniform(random, 0.1, 5), uniform(random, 0.1, 5)});
    std::vector<int> clients(n);
    std::iota(clients.begin(), clients.end(), 0);
    std::ranges::shuffle(clients, random);
    // The last order stays out, to be inserted.
    const int split = 1 + static_cast<int>(random() % (n - 2));
    plan.set_clients(0, {clients.begin(), clients.begin() + split}, 1, {clients.begin() + split, clients.end() - 1});
    const int outside = clients.back();

    const auto check = [&](int r, const Outline& outline, const Segment& body) {
      const Medium_density::Vehicle& vehicle = instance.vehicles[plan.route(r).vehicle];
      ASSERT_TRUE(has_price_floor(instance, vehicle));
      const Route_price price = plan.price_of(r, body, 0);
      const double floor = price_floor(vehicle, plan.builder(r).join(outline, Outline(plan.route(r).end_depot)));
      EXPECT_LE(floor - Medium_density::floor_slack(floor), price.total()) << "trial " << trial;
      ++priced;
    };
    for (int r = 0; r < 2; ++r) {
      const Medium_density::Route_state& route = plan.route(r);
      const Segment_builder& join = plan.builder(r);
      const int size = route.size();
      const Segment leaf = Segment_builder::of_client(instance.clients[outside]);
      for (int p = 0; p <= size; ++p) {
        check(r, join.outline(join.join(route.prefix[p], Outline(leaf)), route.suffix[p], {}),
              join.join(route.prefix[p], leaf, route.suffix[p]));
      }
      for (int i = 0; i < size; ++i) {
        for (int j = i + 1; j < size; ++j) {
          const Segment leaf_i = Segment_builder::of_client(instance.clients[route.clients[i]]);
          const Segment leaf_j = Segment_builder::of_client(instance.clients[route.clients[j]]);
          // The order at i moves to just after j, the one at j to just before i, and the two change places.
          check(
              r,
              join.outline(route.prefix[i], route.span(i + 1, j + 1), join.join(Outline(leaf_i), route.suffix[j + 1])),
              join.join(join.join(route.prefix[i], plan.stretch(r, i + 1, j + 1)), leaf_i, route.suffix[j + 1]));
          check(r, join.outline(join.join(route.prefix[i], Outline(leaf_j)), route.span(i, j), route.suffix[j + 1]),
                join.join(join.join(route.prefix[i], leaf_j), plan.stretch(r, i, j), route.suffix[j + 1]));
          check(r,
                join.join(join.outline(route.prefix[i], leaf_j, route.span(i + 1, j)),
                          join.join(Outline(leaf_i), route.suffix[j + 1])),
                join.join(join.join(route.prefix[i], leaf_j), join.join(plan.stretch(r, i + 1, j), leaf_i),
                          route.suffix[j + 1]));
        }
      }
      // One or two orders of the other route come in for one of this route's.
      const int other = 1 - r;
      for (int i = 0; i < size; ++i) {
        for (int j = 0; j < plan.route(other).size(); ++j) {
          for (int length = 1; length <= 2 && j + length <= plan.route(other).size(); ++length) {
            const Segment back = plan.stretch_for(other, j, j + length, r);
            check(r, join.outline(route.prefix[i], plan.outline_for(other, j, j + length, r), route.suffix[i + 1]),
                  join.join(route.prefix[i], back, route.suffix[i + 1]));
          }
        }
      }
    }
  }
  EXPECT_GT(priced, 5000);
}

// Where overtime is paid less than regular time, travel and service priced at the regular rate are no floor: here
// overtime is free from the start, and a route costs its distance alone. The moves between routes must then be priced
// in full, or the search misses this one, which sends each van to one side.
TEST(PriceFloor, MovesBetweenRoutesArePricedInFullWhereOvertimeIsCheaper) {
  Test_problem input;
  const Depot& home = input.depot({0, 0});
  for (const double x : {10.0, 11.0, -10.0, -11.0}) input.order({x, 0}, 1);
  input.route(home);
  input.route(home);
  input.problem.set_impedance_calc_config({.largest_node = static_cast<int32_t>(input.calc.nodes.size()) - 1});
  input.problem.FinalizeProblem();
  Instance instance(input.problem, 3);
  for (Medium_density::Vehicle& vehicle : instance.vehicles) {
    vehicle.costs = {.cost_per_unit_time = 1, .cost_per_unit_overtime = 0, .cost_per_unit_distance = 1};
    vehicle.overtime_start = 0;
  }
  ASSERT_FALSE(has_price_floor(instance, instance.vehicles[0]));
  Plan plan(instance, {});
  plan.set_clients(0, {0, 2}, 1, {1, 3});
  const double crossed = plan.cost();
  Medium_density::Local_search(plan, true).run({0, 1, 2, 3});
  EXPECT_LT(plan.cost(), 0.6 * crossed);
  EXPECT_EQ(plan.route_of(0), plan.route_of(1));
}

}  // namespace
}  // namespace VRP::Testing
