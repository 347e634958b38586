// Routes against costs that were found by other means.

#include "platform/com/class_registry.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/solving/solver_rules.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/real_streets.h"
#include "tests/support/streets/rules_on_network.h"
#include "tests/travexor/solvers/route/route_analysis.h"
#include "travexor/interfaces/class_ids/solvers.h"

namespace kovu::test {
namespace {

/// By route name.
std::map<std::wstring, double> Totals(const Analysis& route, const std::wstring& attribute) {
  std::map<std::wstring, double> totals;
  for (const Ref<Row>& row : route.Rows(L"Routes")) {
    totals[row->Value(L"Name").ToString()] = row->Value(L"Total_" + attribute).ToDouble();
  }
  return totals;
}

TEST_P(RouteOnBothPaths, AgreesWithThePlainDijkstraOnRandomStreets) {
  int found = 0;
  for (unsigned seed = 0; seed < 40; ++seed) {
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.turn_delays = seed % 2 == 1, .traffic = seed % 4 == 0}));
    const MapRules rules = RandomSolverRules(random, town.map());
    RouteAnalysis route(town.network(), GetParam());
    ApplyRules(route, town, rules);

    std::map<std::wstring, std::optional<MapAnswer>> expected;
    for (int pair = 0; pair < 15; ++pair) {
      const MapPlace from = RandomPlace(random, town.map());
      const MapPlace to = RandomPlace(random, town.map());
      const std::wstring name = std::to_wstring(pair);
      for (const MapPlace& place : {from, to}) route.AddPlace(L"Stops", town, place, {{L"RouteName", name}});
      expected[name] = PlainDijkstra(town.map(), rules, from, to);
    }

    ASSERT_OK(route.Solve()) << "seed " << seed;
    const std::map<std::wstring, double> totals = Totals(route, ImpedanceName(rules));
    const std::map<std::wstring, double> lengths = Totals(route, L"Meters");
    for (const auto& [name, answer] : expected) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", route " << name);
      EXPECT_EQ(totals.contains(name), answer.has_value());
      if (!answer || !totals.contains(name)) continue;
      EXPECT_NEAR(totals.at(name), answer->cost, 1e-5 * (1 + answer->cost));
      EXPECT_NEAR(lengths.at(name), ExpectedMeters(rules, *answer), 0.05);
      ++found;
    }
  }
  EXPECT_GT(found, 300);
}

// A route alone is too small to customize the hierarchy for; it takes the travel mode that a large matrix on the same
// network has customized.
TEST(RouteThroughTheHierarchy, AgreesWithThePlainDijkstraOnceAMatrixHasCustomizedTheTravelMode) {
  std::mt19937 random(3);
  const TestNetwork town(RandomStreetMap(random, {.turn_delays = true}));
  const MapRules rules = RandomSolverRules(random, town.map());
  Analysis matrix(town.network(), Create<IRZSolver>(CLSID_RZODCostMatrixSolver));
  ApplyRules(matrix, town, rules);
  // A leg is searched for its impedance alone, and its lengths are added up along its path afterwards.
  matrix.Accumulate({});
  for (int place = 0; place < 320; ++place) {
    matrix.AddPlace(L"Origins", town, RandomPlace(random, town.map()));
    matrix.AddPlace(L"Destinations", town, RandomPlace(random, town.map()));
  }
  matrix.Override(L"ReturnPerformanceMetrics", 1);
  ASSERT_OK(matrix.Solve());
  ASSERT_GT(matrix.Metric(L"NetworkHierarchySearches"), 0);

  RouteAnalysis route(town.network());
  ApplyRules(route, town, rules);
  route.Override(L"ReturnPerformanceMetrics", 1);
  std::map<std::wstring, std::optional<MapAnswer>> expected;
  for (int pair = 0; pair < 20; ++pair) {
    const MapPlace from = RandomPlace(random, town.map());
    const MapPlace to = RandomPlace(random, town.map());
    const std::wstring name = std::to_wstring(pair);
    for (const MapPlace& place : {from, to}) route.AddPlace(L"Stops", town, place, {{L"RouteName", name}});
    expected[name] = PlainDijkstra(town.map(), rules, from, to);
  }
  ASSERT_OK(route.Solve());
  EXPECT_GT(route.Metric(L"NetworkHierarchySearches"), 0);
  const std::map<std::wstring, double> totals = Totals(route, ImpedanceName(rules));
  const std::map<std::wstring, double> lengths = Totals(route, L"Meters");
  int found = 0;
  for (const auto& [name, answer] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(totals.contains(name), answer.has_value());
    if (!answer || !totals.contains(name)) continue;
    EXPECT_NEAR(totals.at(name), answer->cost, 1e-5 * (1 + answer->cost));
    EXPECT_NEAR(lengths.at(name), ExpectedMeters(rules, *answer), 0.05);
    ++found;
  }
  EXPECT_GT(found, 10);
}

TEST(RouteOnRealStreets, HasTheKnownCostsAndTheSameLengthsOnBothPaths) {
  SKIP_WITHOUT_TEST_DATA();
  for (const std::string_view city : {"liechtenstein", "moscow"}) {
    const RealStreets streets(city);
    const KnownCosts known(city);
    const std::vector<RealPlace> places = streets.Places();
    const TravelModeSettings& mode = streets->schema().travel_modes.front();

    RouteAnalysis route(streets.network());
    route.UseTravelMode(mode.name);
    route->put_UseHierarchy(false);
    route.Accumulate({mode.distance_attribute});
    route.KeepLocations();
    std::map<std::wstring, double> expected;
    for (size_t i = 0; i + 1 < std::min<size_t>(places.size(), 25); ++i) {
      const std::wstring& name = places[i].name;
      route.AddStop(places[i].point, {{L"RouteName", name}});
      route.AddStop(places[i + 1].point, {{L"RouteName", name}});
      if (const auto cost = known.Between(mode.name, name, places[i + 1].name)) expected[name] = *cost;
    }

    std::map<std::wstring, double> lengths;
    for (const SolvePath path : kBothPaths) {
      route.UsePath(path);
      ASSERT_OK(route.Solve());
      const std::map<std::wstring, double> totals = Totals(route, mode.impedance_attribute);
      ASSERT_EQ(totals.size(), expected.size());
      for (const auto& [name, cost] : expected) EXPECT_NEAR(totals.at(name), cost, KnownCosts::Tolerance(cost));
      for (const auto& [name, length] : Totals(route, mode.distance_attribute)) {
        EXPECT_NEAR(lengths.try_emplace(name, length).first->second, length, 1e-6 * length);
      }
      for (const Ref<Row>& row : route.Rows(L"Routes")) {
        EXPECT_EQ(row->Shape()->PartCount(), 1u);
        EXPECT_NEAR(row->Shape()->ToPoint().m, row->Value(L"Total_" + mode.impedance_attribute).ToDouble(), 1e-3);
      }
    }
  }
}

}  // namespace
}  // namespace kovu::test
