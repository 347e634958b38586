/*
 * Checks the two zone evaluators of a route, one that charges the spread of its orders about their
 * centroid and one that sums the penalties of a zone set on the route. In each test an evaluator
 * takes in a route first and then prices further orders on top of it, often through a clone so
 * that its own state stays as it was.
 */
#include "travexor/vrp/general/zone.h"

#include <gtest/gtest.h>

#include <deque>
#include <numbers>

#include "tests/travexor/vrp/tsp/one_route.h"

namespace VRP::General {
namespace {

/// The first orders of a town as the stops of a route.
struct Stops {
  Stops(const One_route& town, size_t count) : list{Stop::of_depot(town.start, 0)} {
    // Adding to the end of a deque moves no earlier record, so a stop may go on referring to its
    // own.
    for (size_t i = 0; i < count; ++i) list.push_back(Stop::of_order(records.emplace_back(*town.orders[i])));
    list.push_back(Stop::of_depot(town.end, 0));
  }

  std::deque<Order_record> records;
  std::vector<Stop> list;
};

// Without orders neither loop divides by the size, and the spread is 0.
double spread(std::span<const Order* const> orders) {
  Point centre;
  for (const Order* order : orders) {
    centre.x += order->location.x / orders.size();
    centre.y += order->location.y / orders.size();
  }
  double total = 0;
  for (const Order* order : orders) {
    total += std::abs(order->location.x - centre.x) + std::abs(order->location.y - centre.y);
  }
  return total;
}

TEST(DynamicSeedZone, SumsTheDistancesFromTheCentroid) {
  std::mt19937 random(1);
  const One_route town(random_points(random, 13));
  const auto zone = make_zone_evaluator(town.route, town.problem.distance_calc(), true);
  const std::span orders(town.orders);
  for (size_t count = 0; count <= 10; ++count) {
    EXPECT_NEAR(zone->evaluate_route(Stops(town, count).list).cost, spread(orders.first(count)), 1e-9);
    EXPECT_NEAR(zone->clone()->evaluate_with(orders.subspan(count, 2)).cost, spread(orders.first(count + 2)), 1e-9);
  }
  // With one order in the route the centroid lies on it, so the distance to a second equals the
  // spread of both, half on either side.
  zone->evaluate_route(Stops(town, 1).list);
  EXPECT_NEAR(zone->distance_to_order(*orders[1]), spread(orders.first(2)), 1e-9);
}

// The seed is the mean of the coordinates, so an order that crosses the antimeridian into a route moves the seed
// towards the middle of the map, and is as far from it as it is once it belongs to the route.
TEST(DynamicSeedZone, PricesAddedOrdersAsTheRouteThatHoldsThem) {
  constexpr double kDegree = std::numbers::pi / 180;
  One_route town(
      {{0, 0}, {170 * kDegree, 0}, {170 * kDegree, 0}, {170 * kDegree, 0}, {170 * kDegree, 0}, {-179 * kDegree, 0}});
  Geographic_distance_calc degrees;
  degrees.set_extent({{-179 * kDegree, 0}, {170 * kDegree, 0}});
  const auto zone = make_zone_evaluator(town.route, degrees, true);
  zone->evaluate_route(Stops(town, 4).list);
  // The mean moves from 170 to (4 * 170 - 179) / 5 = 100.2 degrees.
  const double with = zone->evaluate_with(std::span(town.orders).subspan(4)).cost;
  EXPECT_NEAR(with, zone->clone()->evaluate_route(Stops(town, 5).list).cost, 1e-6);
}

TEST(StaticZoneEvaluator, SumsThePenaltiesOfTheRoutesZone) {
  struct West final : Route::Zone {
    double penalty_at(Point point) const override { return point.x > 10 ? kInfinity : std::max(0.0, point.x); }
  } west;
  One_route town({{5, 0}, {-1, 0}, {3, 0}, {4, 0}, {11, 0}});
  EXPECT_EQ(make_zone_evaluator(town.route, town.problem.distance_calc(), false), nullptr);
  town.route.zone = &west;
  // The zone of the route wins over the flag that gave the centroid evaluator above.
  const auto zone = make_zone_evaluator(town.route, town.problem.distance_calc(), true);
  // The penalties are 0 for x = -1 and 3 for x = 3; the depot at x = 5 adds nothing.
  EXPECT_EQ(zone->evaluate_route(Stops(town, 2).list).cost, 3);
  EXPECT_EQ(zone->clone()->evaluate_with(std::span(town.orders).subspan(2, 1)).cost, 7);
  EXPECT_EQ(zone->evaluate_with(std::span(town.orders).subspan(2)).cost, kInfinity);
}

}  // namespace
}  // namespace VRP::General
