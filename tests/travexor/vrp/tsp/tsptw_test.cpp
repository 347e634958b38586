/*
 * Checks the sequencing of one route with time windows against a plain simulation that drives the
 * orders one by one. Random towns draw their windows around a known sequence, and small towns on a
 * line have costs that can be worked out by hand. The solver cases share one helper that builds a
 * sequence by insertion and then improves it by local search, while segment joining and backward
 * insertion are driven directly. Fixed seeds give each run the same instances.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "tests/travexor/vrp/tsp/one_route.h"
#include "travexor/vrp/tsp/tw_backward_insertion.h"
#include "travexor/vrp/tsp/tw_insertion_algo.h"
#include "travexor/vrp/tsp/tw_local_search_algo.h"
#include "travexor/vrp/tsp/tw_trial_route.h"

namespace VRP::General {
namespace {

using Orders = std::vector<const Order*>;
using testing::UnorderedElementsAreArray;

constexpr double kStart = 100;

/// Duration plus lateness, by driving the route from its start; infinite if a hard end is missed.
double driven_cost(const One_route& town, const Orders& orders) {
  double time = kStart;
  double lateness = 0;
  int32_t node = 0;
  for (const Order* order : orders) {
    time += town.times[node][order->node];
    if (time > order->time_window.hard_latest) return kInfinity;
    // Kept apart from the time, lateness raises the cost without delaying later stops: arriving at
    // 113 for a latest of 110 adds 3.
    lateness += std::max(0.0, time - order->time_window.latest);
    time = std::max(time, order->time_window.earliest) + order->service_time;
    node = order->node;
  }
  return time + town.times[node][0] - kStart + lateness;
}

/// The windows lie around the times of the orders as listed, so that a feasible sequence exists.
void randomize(One_route& town, std::mt19937& random, double allowed_lateness) {
  town.randomize_times(random, 20);
  town.route.workday.earliest_start = town.route.workday.latest_start = Duration{kStart};
  std::ranges::shuffle(town.orders, random);
  double time = kStart;
  int32_t node = 0;
  for (const Order* listed : town.orders) {
    Order& order = town.order(listed->id);
    time += town.times[node][order.node];
    // The listed sequence arrives at most 39 after the earliest and 39 before the latest time, so
    // it neither waits nor comes late.
    const double latest = time + random() % 40;
    order.time_window.set(Duration{time - random() % 40}, Duration{latest}, Duration{latest + allowed_lateness});
    order.service_time = random() % 5;
    time += order.service_time;
    node = order.node;
  }
  std::ranges::shuffle(town.orders, random);
}

struct Sequenced {
  Orders inserted;
  Orders improved;
  double cost;
};

Sequenced sequence(const One_route& town) {
  const Tw_judge judge(town.context());
  const Tw_visit_set visits(town.context(), town.orders);
  Tw_schedule schedule(judge);
  schedule.prepare(visits.order_visits());
  Tw_sequence route = Tw_insertion_algo(judge, schedule).run(visits);
  // Read before the local search changes `route` in place; later, both lists would be the same.
  const Orders inserted = orders_of(route);
  const double cost = Tw_local_search_algo(judge, schedule).improve(route).cost;
  return {inserted, orders_of(route), cost};
}

TEST(TwSegments, JoinedRunsCostWhatDrivingThemCosts) {
  std::mt19937 random(1);
  int feasible = 0;
  for (int round = 0; round < 400; ++round) {
    One_route town(8);
    randomize(town, random, round % 2 ? kInfinity : 60);
    const Tw_judge judge(town.context());
    Tw_segment_table table;
    const Tw_visit_set visits(town.context(), town.orders);
    table.build(town.context(), visits.sequence());
    // As a < b < c, neither swapped run is empty. With a = 1, b = 3 and c = 6 the orders become 1,
    // 4 5 6, 2 3, 7 8.
    const int a = random() % 3, b = 3 + random() % 3, c = 6 + random() % 3;
    const Tw_trial_route trial(
        judge, {table.segment(0, a), table.segment(b + 1, c), table.segment(a + 1, b), table.from(c + 1)});

    Orders orders = town.orders;
    // Position 0 of the table is the start, so its positions b + 1 to c are the indices b to c - 1
    // here.
    std::rotate(orders.begin() + a, orders.begin() + b, orders.begin() + c);
    const double expected = driven_cost(town, orders);
    ASSERT_EQ(trial.objective().cost, expected) << round;
    // The bound must never hide a better route.
    ASSERT_EQ(trial.objective_if_better({expected + 1, 0}).has_value(), expected < kInfinity) << round;
    feasible += expected < kInfinity;
  }
  // The 200 odd rounds have no hard end and are all feasible, so over 20 of the others must be
  // too.
  EXPECT_GT(feasible, 220);
}

TEST(TwSegments, TheStartAvoidsWaitingAndKeepsTheLimits) {
  One_route town({{0, 0}, {10, 0}, {20, 0}});
  town.route.workday = {.earliest_start = Duration{1}, .latest_start = Duration{500}};
  town.order(1).time_window.set(Duration{0}, Duration{50}, Duration{kInfinity});
  town.order(2).time_window.set(Duration{100}, Duration{200}, Duration{200});
  const auto cost = [&] {
    Tw_backward_insertion pass(town.context());
    Orders orders = town.orders;
    pass.run(orders);
    return pass.objective().cost;
  };
  EXPECT_EQ(cost(), 80);  // From 40 to 120.
  town.route.workday.max_total_time = Duration{70};
  EXPECT_EQ(cost(), 80);  // From 50 to 120, 10 late.
  town.order(2).outbound_depart_time = 119;
  // Order 2 opens at 100 and lies 20 from the depot, so no start brings the route back by 119.
  EXPECT_EQ(cost(), kInfinity);
}

TEST(SimpleTsptw, ComesCloseToEnumeration) {
  std::mt19937 random(2);
  constexpr int kRounds = 30;
  int optimal = 0;
  for (int round = 0; round < kRounds; ++round) {
    One_route town(7);
    randomize(town, random, kInfinity);
    Orders orders = town.orders;
    // next_permutation stops on wrapping round to ascending order, so only a sorted start covers
    // all 5040 sequences.
    std::ranges::sort(orders);
    double best = kInfinity;
    do {
      best = std::min(best, driven_cost(town, orders));
    } while (std::ranges::next_permutation(orders).found);

    const Sequenced result = sequence(town);
    EXPECT_THAT(result.improved, UnorderedElementsAreArray(town.orders));
    EXPECT_EQ(result.cost, driven_cost(town, result.improved));
    optimal += result.cost == best;
  }
  EXPECT_GE(optimal, kRounds * 0.8);
}

TEST(SimpleTsptw, ImprovesLongRoutesWithinHardWindowsRepeatably) {
  std::mt19937 random(3);
  One_route town(60);
  randomize(town, random, 15);
  const Sequenced result = sequence(town);
  EXPECT_THAT(result.improved, UnorderedElementsAreArray(result.inserted));
  EXPECT_EQ(result.cost, driven_cost(town, result.improved));
  EXPECT_LT(result.cost, driven_cost(town, result.inserted));
  EXPECT_EQ(sequence(town).improved, result.improved);
}

TEST(SimpleTsptw, OrdersFixedToTheRouteGoFirstAndBlockNoOthers) {
  One_route town({{0, 0}, {-5, 0}, {10, 0}, {100, 0}, {5, 0}});
  town.route.workday.max_total_time = Duration{25};
  town.order(2).assignment_rule = town.order(3).assignment_rule = Assignment_rule::kPreserveRoute;
  // Order 2 takes 20 of the 25 there and back, and order 4 lies on the way. Order 1 would bring
  // the route to 30, and order 3 needs 200 although it is fixed too.
  EXPECT_THAT(sequence(town).improved, UnorderedElementsAreArray({town.orders[1], town.orders[3]}));
}

TEST(TwBackwardInsertion, RepairsAnInfeasibleOrderAndRepeatsItsPasses) {
  One_route town({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  town.route.workday.earliest_start = town.route.workday.latest_start = Duration{kStart};
  town.order(1).time_window.set(Duration{kStart}, Duration{kStart + 1}, Duration{kStart + 1});
  town.order(2).time_window.set(Duration{kStart}, Duration{kStart + 2}, Duration{kInfinity});
  // In this order the route reaches order 1 at 105, past its hard end of 101. Driving 1, 2, 3
  // takes 3 out and 3 back with no lateness.
  Orders orders(town.orders.rbegin(), town.orders.rend());
  Tw_backward_insertion pass(town.context());
  pass.run(orders);
  EXPECT_EQ(orders, town.orders);
  EXPECT_EQ(pass.objective().cost, 6);
}

}  // namespace
}  // namespace VRP::General
