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
void CustomizeByAMatrix(std::mt19937& random, const TestNetwork& town, const MapRules& rules) {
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
}

TEST(RouteThroughTheHierarchy, AgreesWithThePlainDijkstraOnceAMatrixHasCustomizedTheTravelMode) {
  std::mt19937 random(3);
  const TestNetwork town(RandomStreetMap(random, {.turn_delays = true}));
  const MapRules rules = RandomSolverRules(random, town.map());
  ASSERT_NO_FATAL_FAILURE(CustomizeByAMatrix(random, town, rules));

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

// The same routes on another network object of the same streets, whose travel mode nothing has customized, take the
// plain search.
TEST(RouteThroughTheHierarchy, KeepsTheShapesAndTheTraversedAvoidRestrictionsOfThePlainSearch) {
  std::mt19937 random(4);
  const TestNetwork town(RandomStreetMap(random, {.turn_delays = true}));
  MapRules rules = RandomSolverRules(random, town.map());
  rules.toll_usage = 5;
  ASSERT_NO_FATAL_FAILURE(CustomizeByAMatrix(random, town, rules));
  std::vector<MapPlace> stops;
  for (int stop = 0; stop < 40; ++stop) stops.push_back(RandomPlace(random, town.map()));
  const auto solve = [&](const TestNetwork& network) {
    RouteAnalysis route(network.network());
    ApplyRules(route, network, rules);
    route->put_OutputLines(OutputLineType::kTrueShapeWithMeasure);
    route.Override(L"ReturnPerformanceMetrics", 1);
    for (size_t stop = 0; stop < stops.size(); ++stop) {
      route.AddPlace(L"Stops", network, stops[stop], {{L"RouteName", std::to_wstring(stop / 2)}});
    }
    EXPECT_OK(route.Solve());
    std::vector<double> shapes;
    for (const Ref<Row>& row : route.Rows(L"Routes")) {
      for (const Vertex& vertex : row->Shape()->Vertices()) shapes.insert(shapes.end(), {vertex.x, vertex.y, vertex.m});
    }
    return std::tuple(shapes, route.CountMessages(L"avoid-restrictions"), route.Metric(L"NetworkHierarchySearches"));
  };
  const auto [shapes, avoided, hierarchy_searches] = solve(town);
  const auto [plain_shapes, plain_avoided, plain_hierarchy_searches] = solve(TestNetwork(town.map()));
  EXPECT_GT(hierarchy_searches, 0);
  EXPECT_EQ(plain_hierarchy_searches, 0);
  EXPECT_GT(shapes.size(), 100u);
  EXPECT_THAT(shapes, AreNear(plain_shapes, 1e-6));
  EXPECT_EQ(avoided, 1);
  EXPECT_EQ(plain_avoided, 1);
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
