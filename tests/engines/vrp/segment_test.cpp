/*
 * Compares joined Segment summaries with results reached another way: durations with a simulation
 * that tries each start time, and loads with sums done by hand. The random test builds a one-route
 * problem, joins the same stops in two groupings, and expects both to agree with each other and
 * with the simulation. Warp links the two sides: zero means some start time is on time everywhere,
 * anything else means none is.
 */
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "engines/vrp/segment.h"
#include "tests/travexor/vrp/general/test_problem.h"

namespace VRP::Testing {
namespace {

using Medium_density::Instance;
using Medium_density::Segment;
using Medium_density::Segment_builder;

/// The least duration of the route over every whole start time, waiting where it is early; infinite when every
/// start is late somewhere. All numbers are whole, so whole start times suffice.
double least_feasible_duration(const Instance& instance, const std::vector<int>& clients) {
  const Medium_density::Vehicle& vehicle = instance.vehicles.front();
  const auto& matrix = instance.matrix_of(0);
  double best = kInfinity;
  for (double start = vehicle.start_earliest; start <= vehicle.start_latest; ++start) {
    double time = start + vehicle.start_service;
    int at = vehicle.start_place;
    bool late = false;
    for (int c : clients) {
      const Medium_density::Client& client = instance.clients[c];
      // Arriving early means waiting: leaving at 10 with 5 of travel and a window from 20, service
      // starts at 20, and the wait counts towards the duration.
      time = std::max(time + matrix.time(at, client.place), client.earliest);
      // Lateness is judged when service starts, and only against the hard end; passing the soft
      // end does not rule a start out.
      late |= time > client.hard_latest;
      time += client.service;
      at = client.place;
    }
    time += matrix.time(at, vehicle.end_place);
    // The arrival at the end depot is what must be in time; the service there is added to the
    // duration only afterwards.
    late |= time > vehicle.end_latest;
    if (!late) best = std::min(best, time + vehicle.end_service - start);
  }
  return best;
}

TEST(Segment, JoinedSummariesGiveTheLeastDurationOfEveryStartTime) {
  std::mt19937 random(7);
  // Both ends are included: number(0, 4) takes the remainder by 5 and gives 0 to 4. The sum is
  // unsigned, so low must not be negative.
  const auto number = [&](int low, int high) { return static_cast<double>(low + random() % (high - low + 1)); };
  int feasible = 0;
  for (int trial = 0; trial < 400; ++trial) {
    Test_problem input;
    Route& route = input.route(input.depot({number(0, 30), number(0, 30)}));
    route.SetStartDepot(*route.start_depot, Duration{number(0, 4)});
    route.SetEndDepot(*route.end_depot, Duration{number(0, 4)});
    const double start = number(0, 20);
    route.SetWorkday({.earliest_start = Duration{start}, .latest_start = Duration{start + number(0, 60)}});
    const int count = static_cast<int>(number(1, 6));
    for (int i = 0; i < count; ++i) {
      Order& order = input.order({number(0, 30), number(0, 30)});
      order.SetSvcTime(Duration{number(0, 6)});
      const double earliest = number(0, 150);
      // About two orders in three get a window. The hard end is never before the soft one: from
      // 100, the soft end is 100 to 160 and the hard end 160 to 180.
      if (random() % 3)
        order.time_window.set(Duration{earliest}, Duration{earliest + number(0, 60)},
                              Duration{earliest + number(60, 80)});
    }
    input.problem.set_impedance_calc_config({.largest_node = static_cast<int32_t>(input.calc.nodes.size()) - 1});
    input.problem.FinalizeProblem();
    const Instance instance(input.problem, 4);
    std::vector<int> clients(count);
    // Clients are numbered from 0, so a shuffled run of indices is a random visiting order.
    for (int i = 0; i < count; ++i) clients[i] = i;
    std::ranges::shuffle(clients, random);

    const Segment_builder join(instance, 0);
    const auto& vehicle = instance.vehicles.front();
    const Segment start_depot = Segment_builder::of_depot(vehicle.start_place, vehicle.start_service,
                                                          vehicle.start_earliest, vehicle.start_latest);
    const Segment end_depot =
        Segment_builder::of_depot(vehicle.end_place, vehicle.end_service, vehicle.end_earliest, vehicle.end_latest);
    // Left to right, and split in the middle: joining is associative.
    Segment left = start_depot;
    for (int c : clients) left = join.join(left, Segment_builder::of_client(instance.clients[c]));
    left = join.join(left, end_depot);
    Segment tail;
    // The tail grows from the back, each client joined in front of it. With 5 clients it takes
    // positions 4, 3 and 2, and the head takes 0 and 1; with one client the head is the start
    // depot alone.
    for (int i = count - 1; i >= count / 2; --i)
      tail = join.join(Segment_builder::of_client(instance.clients[clients[i]]), tail);
    Segment head = start_depot;
    for (int i = 0; i < count / 2; ++i)
      head = join.join(head, Segment_builder::of_client(instance.clients[clients[i]]));
    const Segment split = join.join(head, tail, end_depot);
    EXPECT_DOUBLE_EQ(split.schedule.duration, left.schedule.duration);
    EXPECT_DOUBLE_EQ(split.schedule.warp, left.schedule.warp);

    const double least = least_feasible_duration(instance, clients);
    SCOPED_TRACE("trial " + std::to_string(trial));
    if (left.schedule.warp == 0) {
      ++feasible;
      EXPECT_DOUBLE_EQ(left.schedule.duration, least);
    } else {
      EXPECT_EQ(least, kInfinity);
    }
  }
  // Guards against random windows so tight that the duration comparison would hardly ever run.
  EXPECT_GT(feasible, 100);
}

TEST(Segment, PeakLoadCountsDeliveriesStillOnBoardAndPickupsAlreadyMade) {
  Test_problem input(1);
  input.route(input.depot({0, 0}), 100);
  input.order({1, 0}, 5).set_pickup_qty({2});  // On board: 13 at the start, then 10, 14 and 14.
  input.order({2, 0}, 7).set_pickup_qty({11});
  input.order({3, 0}, 1).set_pickup_qty({1});
  // The depot and three orders make nodes 0 to 3.
  input.problem.set_impedance_calc_config({.largest_node = 3});
  input.problem.FinalizeProblem();
  const Instance instance(input.problem, 2);
  const Segment_builder join(instance, 0);
  Segment route;
  for (int c = 0; c < 3; ++c) route = join.join(route, Segment_builder::of_client(instance.clients[c]));
  // The peak lies above the starting load of 13: the first order leaves 13 - 5 + 2 = 10, the
  // second 10 - 7 + 11 = 14. Deliveries sum to 5 + 7 + 1 = 13 and pickups to 2 + 11 + 1 = 14.
  EXPECT_EQ(route.peak[0], 14);
  EXPECT_EQ(route.delivery[0], 13);
  EXPECT_EQ(route.pickup[0], 14);
}

}  // namespace
}  // namespace VRP::Testing
