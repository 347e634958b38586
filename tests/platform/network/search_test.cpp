// Whole searches over the forward star, against answers from elsewhere.

#include <gtest/gtest.h>

#include "platform/network/barriers.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/real_streets.h"
#include "tests/support/streets/rules_on_network.h"
#include "tests/support/streets/star_search.h"
#include "tests/support/streets/streets.h"

namespace kovu::test {
namespace {

double CostOverStar(const TestNetwork& town, const MapRules& rules, const MapPlace& origin,
                    const MapPlace& destination) {
  town->SetParameterValues(ParameterValues(rules));
  const Ref<ForwardStar> star = town->CreateForwardStar();
  star->SetForward(!rules.backward);
  star->SetUTurnPolicy(static_cast<UTurnPolicy>(rules.u_turns));
  for (const std::wstring& name : RestrictionNames(rules)) star->AddRestriction(town.AttributeId(name));
  star->SetBarriers(BarriersOn(town, rules));
  const auto on_network = [&](const MapPlace& place) -> StarPlace {
    if (place.node >= 0) return {town.JunctionOf(place.node)};
    return {{}, town.EdgeOf(place), place.position, place.along, place.against};
  };
  const StarPlace goal = on_network(rules.backward ? origin : destination);
  return SearchOverStar(*star, town.AttributeId(ImpedanceName(rules)),
                        on_network(rules.backward ? destination : origin), {&goal, 1}, rules.time.value_or(0))[0];
}

TEST(PlainDijkstra, GivesCostsWorkedOutByHand) {
  const TestNetwork town = Streets(R"(
      A---B---C
          |   |
          D---E)")
                               .BanTurn("CBD")
                               .Build();
  const auto cost = [&](const MapRules& rules) {
    return PlainDijkstra(town.map(), rules, town.Midway("CB"), town.Midway("BD"));
  };
  EXPECT_EQ(cost({.banned_turns = false})->cost, 1);
  EXPECT_EQ(cost({.u_turns = 0})->cost, 3);
  const MapBarrier at_e{.node = town.At('E').node};
  EXPECT_EQ(cost({.u_turns = 2, .barriers = {at_e}})->cost, 3) << "by way of the dead end";
  EXPECT_FALSE(cost({.u_turns = 0, .barriers = {at_e}}));
}

TEST(PlainDijkstra, WeighsTollsByTheirUsageButReportsTheTrueCost) {
  const TestNetwork town = Streets(R"(
      A---B
      |   |
      C---D)")
                               .Toll("AB")
                               .Build();
  const struct { double usage, weight, cost; } cases[] = {{0.5, 0.5, 1}, {2, 2, 1}, {5, 3, 3}, {-1, 3, 3}};
  for (const auto& [usage, weight, cost] : cases) {
    const MapAnswer answer = PlainDijkstra(town.map(), {.toll_usage = usage}, town.At('A'), town.At('B')).value();
    EXPECT_EQ(std::pair(answer.weight, answer.cost), std::pair(weight, cost)) << usage;
  }
}

TEST(SearchOverStar, AgreesWithThePlainDijkstraOnRandomNetworks) {
  int reached = 0;
  size_t long_turns = 0;
  for (unsigned seed = 0; seed < 60; ++seed) {
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.turn_delays = seed % 2 == 1, .traffic = seed % 3 == 2}));
    ASSERT_EQ(BuildErrors(*town.network()), "") << "seed " << seed;
    long_turns += std::ranges::count_if(town.map().turns, [](const MapTurn& turn) { return turn.links.size() > 2; });
    for (int round = 0; round < 40; ++round) {
      MapRules rules = RandomRules(random, town.map());
      if (rules.toll_usage > 0) rules.toll_usage.reset();
      const MapPlace origin = RandomPlace(random, town.map());
      MapPlace destination = RandomPlace(random, town.map());
      if (round % 8 == 0 && origin.street >= 0) destination.street = origin.street;
      std::optional<MapAnswer> expected;
      for (const bool backward : {false, true}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round << ", backward " << backward);
        rules.backward = backward;
        if (!backward || rules.time) expected = PlainDijkstra(town.map(), rules, origin, destination);
        const double cost = CostOverStar(town, rules, origin, destination);
        ASSERT_EQ(cost != kUnreached, expected.has_value());
        if (!expected) continue;
        ASSERT_NEAR(cost, expected->cost, 1e-5);
        ++reached;
      }
    }
  }
  EXPECT_GT(reached, 2400);
  EXPECT_GT(long_turns, 100u);
}

class RealCosts : public testing::TestWithParam<const char*> {};

TEST_P(RealCosts, AreReproduced) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets town(GetParam());
  EXPECT_EQ(BuildErrors(*town.network()), "");
  const KnownCosts known(GetParam());
  const std::vector<RealPlace> places = town.Places();
  std::vector<StarPlace> goals;
  for (const RealPlace& place : places)
    goals.push_back({{}, town->EdgeAt(1, place.street_oid, place.position), place.position});
  ASSERT_GE(goals.size(), 50u);

  for (const TravelModeSettings& mode : town->schema().travel_modes) {
    town->SetParameterValues(mode.parameter_values);
    const Ref<ForwardStar> star = town->CreateForwardStar();
    for (const std::wstring& name : mode.restrictions) star->AddRestriction(town->schema().Attribute(name).id);
    const std::wstring& known_mode = mode.use_hierarchy ? town->schema().default_travel_mode : mode.name;
    for (size_t from = 0; from < goals.size(); ++from) {
      const std::vector<double> costs =
          SearchOverStar(*star, town->schema().Attribute(mode.impedance_attribute).id, goals[from], goals);
      for (size_t to = 0; to < goals.size(); ++to) {
        const double expected = known.Between(known_mode, places[from].name, places[to].name).value_or(kUnreached);
        ASSERT_TRUE(costs[to] == expected ||
                    std::abs(costs[to] - expected) <= KnownCosts::Tolerance(std::min(expected, costs[to])))
            << ToUtf8(mode.name) << " P" << from + 1 << " P" << to + 1 << ": " << costs[to] << " for " << expected;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Streets, RealCosts, testing::Values("liechtenstein", "moscow"));

}  // namespace
}  // namespace kovu::test
