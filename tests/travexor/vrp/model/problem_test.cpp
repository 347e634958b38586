/*
 * Checks the problem model without running a solve: classes of time windows, values that setters
 * refuse, reasons why a route cannot serve an order, mean penalty rates, route numbering and
 * distances. The tests that read route flags or route indices call FinalizeProblem after their
 * last change to the input. Expected figures follow from small inputs that can be worked out by
 * hand.
 */
#include <cmath>
#include <functional>
#include <numbers>

#include <gtest/gtest.h>

#include "tests/travexor/vrp/general/test_problem.h"

namespace VRP::Testing {
namespace {

// The bounds are the opening, the latest time, the hard latest time and the two ends of a gap. A
// hard close gives 2 with or without an opening, a soft close 4, and a soft close with a later
// hard one 8; a gap gives 64 or 128, depending on whether the hard close is finite.
TEST(TimeWindow, IsClassifiedByItsOpenBounds) {
  const std::pair<Time_window, uint32_t> cases[] = {
      {{}, 0},      {{8}, 1},         {{8, 10, 10}, 2},         {{-kInfinity, 10, 10}, 2},
      {{8, 10}, 4}, {{8, 10, 12}, 8}, {{6, 14, 14, 9, 11}, 64}, {{6, 14, kInfinity, 9, 11}, 128}};
  // Each case is copied, because classify() writes the kind into the window and the table is
  // const.
  for (auto [window, kind] : cases) {
    window.classify();
    EXPECT_EQ(window.kind, kind);
  }
}

TEST(Problem, SettersRefuseBadValues) {
  Test_problem input;
  const Depot& depot = input.depot({});
  Route& route = input.route(depot);
  Order& order = input.order({});
  // The work-time break refused below has this same duration and limit, so the two differ only in
  // kind.
  const Break drive{.kind = Break_kind::kMaxTravelTime, .duration = Duration{1}, .limit = Duration{9}};
  ASSERT_EQ(route.add_break(drive), Status::kOk);
  const Status refusals[] = {
      order.time_window.set(Duration{10}, Duration{8}, Duration{12}),
      order.time_window.set(Duration{0}, Duration{12}, Duration{10}),
      order.time_window.set(Duration{kInfinity}, Duration{kInfinity}, Duration{kInfinity}),
      order.SetSvcTime(Duration{kInfinity}),
      order.SetNodeID(-2),
      order.set_inbound_arrive_outbound_depart_time(Duration{5}, Duration{4}),
      order.set_assignment_rule(Assignment_rule::kPreserveRouteAndSequence, 7, std::nullopt),
      order.set_assignment_rule(Assignment_rule::kPreserveRoute, -1, std::nullopt),
      route.SetWorkday({Duration{10}, Duration{5}}),
      route.SetWorkday({.max_total_time = Duration{400}, .max_total_travel_time = Duration{500}}),
      route.SetCostParams({0, 2, 1, 0}),
      route.set_max_num_orders(5001),
      route.add_break({.kind = Break_kind::kMaxWorkTime, .duration = Duration{1}, .limit = Duration{9}}),
      route.add_renewal(input.problem.virtual_depot(), Duration{0}),
      input.problem.set_objective_params({.zone_weight = NAN}),
      input.problem.add_order_pair(&order, &input.order({}, 3), Duration{kInfinity}),
  };
  // The pointer difference prints the place in the list, counted from 0: a 3 means the infinite
  // service time.
  for (const Status& status : refusals) EXPECT_EQ(status, Status::kInvalidArgument) << &status - refusals;
  // A refused SetWorkday must leave the old workday whole, not half written.
  EXPECT_EQ(route.workday, Workday{});
  EXPECT_EQ(route.add_renewal(depot, Duration{0}), Status::kOk);
  EXPECT_EQ(route.add_renewal(depot, Duration{0}), Status::kAlreadyPresent);
  EXPECT_EQ(input.problem.add_order(-1), nullptr);
}

TEST(Problem, RemovingAnOrderDissolvesItsPair) {
  Test_problem input;
  Order& first = input.order({});
  ASSERT_EQ(input.problem.add_order_pair(&first, &input.order({}), Duration{5}), Status::kOk);
  // The second order has ID 2; the first one survives and must no longer refer to a pair.
  input.problem.remove_order(2);
  EXPECT_EQ(first.pair, nullptr);
  EXPECT_TRUE(input.problem.order_pairs().empty());
}

TEST(Problem, KnowsWhyARouteCannotServeAnOrderAlone) {
  // The order stands at x = 30, so it lies 10 beyond this border. The route keeps a pointer to the
  // zone, which therefore has to outlive the loop below.
  const West_zone zone(20, /*hard=*/true);
  const std::pair<std::function<void(Route&, Order&)>, Violation_flags> cases[] = {
      {[](Route&, Order& order) {
         order.pickup = {5, 99};
       },
       0},
      {[](Route&, Order& order) { order.pickup = {6}; }, Violation::kCapacities},
      {[](Route&, Order& order) { order.add_specialty(1); }, Violation::kSpecialty},
      {[](Route&, Order& order) { order.time_window.set(Duration{0}, Duration{29}, Duration{29}); },
       Violation::kHardTimeWindow},
      {[](Route&, Order& order) { order.inbound_arrive_time = 1; }, Violation::kInboundOutbound},
      {[](Route&, Order& order) { order.assigned_route = 2; }, Violation::kAssignment},
      {[](Route& route, Order&) { route.workday.max_total_distance = Distance{59}; }, Violation::kMaxTotalDistance},
      {[](Route& route, Order&) { route.workday.max_total_travel_time = Duration{59}; },
       Violation::kMaxTotalTravelTime},
      // The 60 there and back is within limits of 60; the window closing at 40 is reached by leaving before the
      // latest start.
      {[](Route& route, Order& order) {
         route.SetWorkday({.latest_start = Duration{60},
                           .max_total_time = Duration{60},
                           .max_total_travel_time = Duration{60},
                           .max_total_distance = Distance{60}});
         order.time_window.set(Duration{0}, Duration{40}, Duration{40});
       },
       0},
      {[&](Route& route, Order&) { route.zone = &zone; }, Violation::kHardZone},
      {[](Route& route, Order& order) {
         // Leaving at the latest start of 60, the route arrives at 90, waits until 480 and is back
         // at 510. That takes 450, one more than allowed, and an earlier start would only lengthen
         // it.
         route.SetWorkday({.latest_start = Duration{60}, .max_total_time = Duration{449}});
         order.time_window.set(Duration{480}, Duration{500}, Duration{500});
       },
       Violation::kMaxTotalTime},
  };
  for (const auto& [change, expected] : cases) {
    // Every case gets a fresh problem, so no change leaks into the next one. The order is 30 from
    // the depot, a round trip of 60, and the capacity is 5; the limits in the cases miss or meet
    // these numbers by at most one unit.
    Test_problem input;
    Route& route = input.route(input.depot({}), 5);
    Order& order = input.order({30, 0});
    change(route, order);
    input.problem.FinalizeProblem();
    EXPECT_EQ(input.problem.route_order_flags(route, order), expected);
  }
}

TEST(Problem, PenaltyCostsAreTheRoutesMeanRates) {
  Test_problem input;
  input.route(input.depot({}));
  input.route(input.depot({})).SetCostParams({0, 3, 3, 0.5});
  // A time unit is a minute here, and nodes 0 and 1 belong to the two depots.
  input.problem.set_impedance_calc_config({.largest_node = 1, .time_units_per_second = 1.0 / 60});
  // At 1000 meters a minute: (1 + 3 + 0.5 x 1000) / 2 a minute, (1 / 1000 + 3 / 1000 + 0.5) / 2 a meter.
  const Penalty_costs costs = input.problem.average_penalty_costs();
  // The mean of the time rates alone, (1 + 3) / 2; the cost of distance enters the combined rate
  // only.
  EXPECT_DOUBLE_EQ(costs.time_penalty_cost, 2);
  EXPECT_DOUBLE_EQ(costs.combined_time_cost, 252);
  EXPECT_DOUBLE_EQ(costs.distance_penalty_cost, 0.252);
}

TEST(Problem, NumbersRoutesByMostOrdersThenTheirLimitsThenID) {
  Test_problem input;
  const Depot& depot = input.depot({});
  Route& plain = input.route(depot);
  Route& later_start = input.route(depot);
  later_start.SetWorkday({.earliest_start = Duration{5}, .latest_start = Duration{5}});
  Route& fewer_orders = input.route(depot);
  fewer_orders.set_max_num_orders(10);
  Route& same_as_plain = input.route(depot);
  input.problem.FinalizeProblem();
  // The two routes with equal limits are told apart by ID alone, so this order of IDs is what the
  // next two checks rest on. The later start was added before the second plain route and still
  // comes after it.
  ASSERT_LT(plain.id, same_as_plain.id);
  EXPECT_EQ(plain.index, 0);
  EXPECT_EQ(same_as_plain.index, 1);
  EXPECT_EQ(later_start.index, 2);
  EXPECT_EQ(fewer_orders.index, 3);
}

TEST(DistanceCalc, MeasuresOnTheSphere) {
  Geographic_distance_calc calc;
  // Compared exactly, since rounding in the trigonometry must not leave a small distance, or no
  // number at all, between equal points.
  EXPECT_EQ(calc.distance({0.3, 0.7}, {0.3, 0.7}), 0);
  EXPECT_DOUBLE_EQ(calc.distance({0, 0}, {std::numbers::pi, 0}), 20037508.342789244);
  // A third of the way from the equator to the pole along a meridian; a quarter of the way round at 60 degrees north,
  // on the great circle whose angle has the cosine cos(90) cos(60)^2 + sin(60)^2 = 3/4.
  EXPECT_DOUBLE_EQ(calc.distance({0.2, 0}, {0.2, std::numbers::pi / 3}), 6378137 * std::numbers::pi / 3);
  EXPECT_DOUBLE_EQ(calc.distance({0, std::numbers::pi / 3}, {std::numbers::pi / 2, std::numbers::pi / 3}),
                   6378137 * std::acos(0.75));
  calc.set_extent({{0, 0}, {1, 1}});
  // One radian north plus one radian west, the latter shrunk by sin(1), about 0.84, which is the
  // mean cosine of the latitudes from 0 to 1 in the extent.
  EXPECT_DOUBLE_EQ(calc.manhattan_distance({1, 0}, {0, 1}), (1 + std::sin(1.0)) * 6378137);
}

TEST(DistanceCalc, GoesRoundTheShortWayAcrossTheAntimeridian) {
  // Longitudes 179.5 and -179.5 east on the equator lie one degree apart, as do 179.5 and 180.5.
  constexpr double kDegree = std::numbers::pi / 180;
  constexpr double kOneDegreeOfTheEquator = 6378137 * kDegree;
  Geographic_distance_calc calc;
  calc.set_extent({{-179.5 * kDegree, 0}, {179.5 * kDegree, 0}});
  // Both directions across the antimeridian, a longitude written beyond 180, and a pair across the
  // zero meridian that needs no wrapping.
  const std::pair<double, double> longitudes[] = {{179.5, -179.5}, {-179.5, 179.5}, {179.5, 180.5}, {0.5, -0.5}};
  for (const auto& [east, west] : longitudes) {
    EXPECT_NEAR(calc.manhattan_distance({east * kDegree, 0}, {west * kDegree, 0}), kOneDegreeOfTheEquator, 1e-6)
        << east << " to " << west;
  }
  // One degree east and one north. The cosine of one degree would already shorten the eastward
  // part by about 17 meters, far outside the tolerance, so the scale has to be that of the extent,
  // which lies on the equator.
  EXPECT_NEAR(calc.manhattan_distance({179.5 * kDegree, 0}, {-179.5 * kDegree, kDegree}), 2 * kOneDegreeOfTheEquator,
              1e-6);
  // In the plane no coordinate wraps round.
  Projected_distance_calc plane;
  EXPECT_DOUBLE_EQ(plane.manhattan_distance({179.5, 0}, {-179.5, 0}), 359);
}

}  // namespace
}  // namespace VRP::Testing
