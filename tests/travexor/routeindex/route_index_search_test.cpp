#include "travexor/routeindex/point_to_point_search.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/route_index/indexed_town.h"
#include "tests/support/streets/plain_dijkstra.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/streets.h"

namespace kovu::RouteIndex {
namespace {

using test::IndexedTown;
using test::MapPlace;
using test::MapRules;

/// What a path of index edges costs when each of its steps is priced by the network, from the origin to the
/// destination.
double PathCost(const RouteIndexBarrierView& view, uint32_t weight, const IndexLocation& origin,
                const IndexLocation& destination, const std::vector<uint32_t>& path) {
  const auto fraction_on = [](const IndexLocation& location, uint32_t edge) -> std::optional<double> {
    for (const LocationPosition& position : location)
      if (position.kind == kEdge && position.element == edge) return position.fraction;
    return std::nullopt;
  };
  const auto junction_cost = [&](const IndexLocation& location) {
    for (const LocationPosition& position : location)
      if (position.kind == kJunction) return view.GetJunctionCost(position.element, 0);
    return 0.0;
  };
  if (path.empty()) return junction_cost(origin);
  double cost = 0;
  const std::optional<double> start = fraction_on(origin, path.front());
  const std::optional<double> end = fraction_on(destination, path.back());
  if (!start) cost += junction_cost(origin);
  if (!end) cost += junction_cost(destination);
  for (size_t i = 0; i < path.size(); ++i) {
    const double from = i == 0 && start ? *start : 0;
    const double to = i + 1 == path.size() && end ? *end : 1;
    cost += view.GetPartialEdgeCost(path[i], weight, from, to);
    if (i > 0) cost += view.helper().GetTurnWeight(path[i - 1], path[i], 0);
  }
  return cost;
}

constexpr double kTolerance = 1e-3;

TEST(RouteIndexSearchSpace, AgreesWithThePlainDijkstraOnRandomNetworks) {
  int reached = 0;
  int unreached = 0;
  for (unsigned seed = 0; seed < 12; ++seed) {
    std::mt19937 random(seed);
    const auto u_turns = static_cast<UTurnPolicy>(seed % 4);
    const IndexedTown town(test::RandomStreetMap(random, {.turn_delays = seed % 2 == 1, .most_turn_edges = 2}),
                           L"Driving Time", u_turns);
    const RouteIndexBarrierTable table({town.Weight()});
    const RouteIndexBarrierView view(town.index(), table, town.helper(), {}, {});
    RouteIndexSearchSpace search(view, town.index().id_map());
    MapRules rules;
    rules.u_turns = static_cast<int>(u_turns);
    for (int round = 0; round < 60; ++round) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round);
      const MapPlace origin = test::RandomPlace(random, town.network().map());
      MapPlace destination = test::RandomPlace(random, town.network().map());
      if (round % 8 == 0 && origin.street >= 0) destination.street = origin.street;
      const std::optional<test::MapAnswer> expected =
          test::PlainDijkstra(town.network().map(), rules, origin, destination);
      const IndexLocation from = town.Location(origin);
      const IndexLocation to = town.Location(destination);
      std::vector<uint32_t> path;
      const double cost = search.Query(from, to, town.Weight(), &path);
      ASSERT_EQ(cost < kImpassable, expected.has_value()) << cost;
      if (!expected) {
        ++unreached;
        continue;
      }
      ASSERT_NEAR(cost, expected->cost, kTolerance * (1 + expected->cost));
      EXPECT_NEAR(PathCost(view, town.Weight(), from, to, path), cost, kTolerance * (1 + cost));
      ++reached;
    }
  }
  EXPECT_GT(reached, 500);
  EXPECT_GT(unreached, 0);
}

}  // namespace
}  // namespace kovu::RouteIndex
