// Routes against costs that were found by other means.

#include "engines/search/hierarchy_use.h"
#include "platform/com/class_registry.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/solving/solver_rules.h"
#include "tests/support/solving/written_routes.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/real_streets.h"
#include "tests/support/streets/rules_on_network.h"
#include "tests/travexor/solvers/route/route_analysis.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/interfaces/street_directions.h"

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

/// Places that each reach the first and are reached from it, so that a route among them is whole in any order. A first
/// place that too few others share a part of the network with is given up for another.
std::vector<MapPlace> PlacesThatReachEachOther(std::mt19937& random, const StreetMap& map, const MapRules& rules,
                                               size_t count) {
  for (;;) {
    std::vector<MapPlace> places{RandomPlace(random, map)};
    for (size_t tries = 0; tries < 4 * count && places.size() < count; ++tries) {
      const MapPlace place = RandomPlace(random, map);
      if (PlainDijkstra(map, rules, places.front(), place) && PlainDijkstra(map, rules, place, places.front())) {
        places.push_back(place);
      }
    }
    if (places.size() == count) return places;
  }
}

/// The rules that the hierarchy serves, and a time of day that the costs depend on, which keeps the plain search.
std::vector<MapRules> RulesForTheHierarchy(std::mt19937& random, const StreetMap& map) {
  MapRules barred = RandomSolverRules(random, map);
  barred.time.reset();
  return {barred, {.u_turns = 0}, {.impedance = MapCost::kTravelTime, .time = Date(3, 4, 8, 30)}};
}

// A route in the given order of enough legs customizes the travel mode for them, on a network object that nothing has
// customized, and keeps the costs of the plain search. At a time of day that its costs depend on it keeps the plain
// search.
TEST(RouteThroughTheHierarchy, CustomizesTheTravelModeForARouteOfManyLegsInTheGivenOrder) {
  std::mt19937 random(6);
  const TestNetwork town(RandomStreetMap(random, {.turn_delays = true, .traffic = true}));
  const std::vector<MapRules> cases = RulesForTheHierarchy(random, town.map());
  for (size_t index = 0; index < std::size(cases); ++index) {
    const MapRules& rules = cases[index];
    SCOPED_TRACE(testing::Message() << "case " << index);
    const std::vector<MapPlace> places = PlacesThatReachEachOther(random, town.map(), rules, 8);
    std::vector<MapPlace> stops;
    for (size_t stop = 0; stop <= rz::plain_searches_worth_customizing; ++stop) stops.push_back(places[stop % 8]);
    const auto solve = [&](const TestNetwork& network, SolvePath path) {
      RouteAnalysis route(network.network(), path);
      ApplyRules(route, network, rules);
      if (rules.time) route.StartAt(*rules.time);
      route.Override(L"ReturnPerformanceMetrics", 1);
      for (const MapPlace& stop : stops) route.AddPlace(L"Stops", network, stop);
      EXPECT_OK(route.Solve());
      std::vector<double> costs;
      for (const Ref<Row>& row : route.Rows(L"Stops")) {
        costs.push_back(row->Value(L"Cumul_" + ImpedanceName(rules)).ToDouble());
      }
      return std::pair(costs, route.Metric(L"NetworkHierarchySearches"));
    };
    const auto [costs, hierarchy_searches] = solve(TestNetwork(town.map()), SolvePath::kEngine);
    EXPECT_EQ(hierarchy_searches, rules.time ? 0 : std::ssize(stops) - 1);
    EXPECT_THAT(costs, AreNear(solve(town, SolvePath::kClassic).first, 1e-6));
    ASSERT_EQ(costs.size(), stops.size());
    EXPECT_GT(costs.back(), 0);
  }
}

// Routes in the best order whose matrices and legs are each too few to customize the travel mode, but enough together,
// customize it before the first matrix, and keep the costs of the plain search. One route fewer, or a time of day that
// the costs depend on, keeps the plain search.
TEST(RouteThroughTheHierarchy, CustomizesTheTravelModeForRoutesInTheBestOrderThatMakeEnoughSearchesTogether) {
  std::mt19937 random(7);
  const TestNetwork town(RandomStreetMap(random, {.turn_delays = true, .traffic = true}));
  const std::vector<MapRules> rules_for_the_hierarchy = RulesForTheHierarchy(random, town.map());
  // A route of ten stops makes a matrix from ten of them and nine legs: 14 routes make 266 searches, 13 make 247.
  constexpr int kStops = 10;
  constexpr int kEnoughRoutes = 14;
  static_assert(kEnoughRoutes * (2 * kStops - 1) >= rz::plain_searches_worth_customizing);
  static_assert((kEnoughRoutes - 1) * (2 * kStops - 1) < rz::plain_searches_worth_customizing);
  struct Case {
    MapRules rules;
    int routes;
  };
  std::vector<Case> cases{{rules_for_the_hierarchy[0], kEnoughRoutes - 1}};
  for (const MapRules& rules : rules_for_the_hierarchy) cases.push_back({rules, kEnoughRoutes});
  for (size_t index = 0; index < cases.size(); ++index) {
    const auto& [rules, routes] = cases[index];
    SCOPED_TRACE(testing::Message() << "case " << index);
    std::vector<MapPlace> places = PlacesThatReachEachOther(random, town.map(), rules, kStops);
    std::vector<std::pair<std::wstring, MapPlace>> stops;
    for (int route = 0; route < routes; ++route) {
      std::ranges::shuffle(places, random);
      for (const MapPlace& place : places) stops.emplace_back(std::to_wstring(route), place);
    }
    const auto solve = [&](const TestNetwork& network, SolvePath path) {
      RouteAnalysis route(network.network(), path);
      ApplyRules(route, network, rules);
      route.Reorder(false, false);
      if (rules.time) route.StartAt(*rules.time);
      route.Override(L"ReturnPerformanceMetrics", 1);
      for (const auto& [name, place] : stops) route.AddPlace(L"Stops", network, place, {{L"RouteName", name}});
      EXPECT_OK(route.Solve());
      return std::pair(Totals(route, ImpedanceName(rules)), route.Metric(L"NetworkHierarchySearches"));
    };
    const auto [totals, hierarchy_searches] = solve(TestNetwork(town.map()), SolvePath::kEngine);
    const bool customizes = routes == kEnoughRoutes && !rules.time;
    EXPECT_EQ(hierarchy_searches, customizes ? routes * (kStops - 1) : 0);
    const std::map<std::wstring, double> expected = solve(town, SolvePath::kClassic).first;
    ASSERT_EQ(totals.size(), static_cast<size_t>(routes));
    ASSERT_EQ(expected.size(), totals.size());
    for (const auto& [name, total] : totals) {
      EXPECT_NEAR(total, expected.at(name), 1e-6 * (1 + total)) << "route " << name;
      EXPECT_GT(total, 0);
    }
  }
}

/// What the directions of a solved context tell, route after route and step after step.
struct ToldDirections {
  /// A line for each route's name, and one for each step: its maneuver type, then each of its texts after its type.
  std::vector<std::wstring> steps;
  /// The length and the time of each step.
  std::vector<double> measures;
};

ToldDirections DirectionsOf(IRZContext& context) {
  const auto engine = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
  const auto output = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
  const auto street = Create<IRZStreetDirectionsContainer>(CLSID_RZStreetDirectionsContainer);
  Check(output->putref_StreetDirectionsContainer(street));
  const auto messages = Make<Messages>();
  const HRESULT outcome = engine->GenerateContextDirections(nullptr, &context, nullptr, output, messages);
  for (const GPMessage& message : messages->All()) {
    if (message.severity != Severity::kInformative) ADD_FAILURE() << ToUtf8(message.text);
  }
  Check(outcome);

  ToldDirections told;
  for (int32_t route = 0; route < Get(street, &IRZStreetDirectionsContainer::get_RouteDirectionsCount); ++route) {
    const Ref<IRZStreetDirections> directions = Get(street, &IRZStreetDirectionsContainer::get_RouteDirections, route);
    told.steps.push_back(L"route " + Get(directions, &IRZStreetDirections::get_RouteName));
    for (int32_t index = 0; index < Get(directions, &IRZStreetDirections::get_DirectionCount); ++index) {
      const auto direction = Require<IRZStreetDirection3>(Get(directions, &IRZStreetDirections::get_Direction, index));
      std::wstring& step = told.steps.emplace_back(
          std::to_wstring(static_cast<int>(Get(direction, &IDirectionManeuver::get_ManeuverType))));
      for (int32_t text = 0; text < Get(direction, &IDirectionTexts::get_StringCount); ++text) {
        step += Format(L" | {} {}", static_cast<int>(Get(direction, &IDirectionTexts::get_StringType, text)),
                       Get(direction, &IDirectionTexts::get_String, text));
      }
      told.measures.insert(told.measures.end(), {Get(direction, &IRZStreetDirection::get_Length),
                                                 Get(direction, &IRZStreetDirection::get_Time)});
    }
  }
  return told;
}

/// Tells the first step where they part, rather than both lists in full.
void ExpectTheSameDirections(const ToldDirections& told, const ToldDirections& expected) {
  const auto [step, expected_step] = std::ranges::mismatch(told.steps, expected.steps);
  if (step != told.steps.end() || expected_step != expected.steps.end()) {
    const auto text = [](auto at, const std::vector<std::wstring>& steps) {
      return at == steps.end() ? std::string("nothing") : ToUtf8(*at);
    };
    ADD_FAILURE() << "step " << step - told.steps.begin() << " is\n  " << text(step, told.steps) << "\ninstead of\n  "
                  << text(expected_step, expected.steps);
  }
  EXPECT_THAT(told.measures, AreNear(expected.measures, 1e-6));
}

/// Keeps what directions need, and has them told in meters.
void EnableDirections(RouteAnalysis& route) {
  Check(route->put_DirectionsEnabled(true));
  Check(route->put_DirectionsLengthUnits(Units::kMeters));
  Check(route->put_CreateTraversalResult(true));
  Check(route->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
}

// The same routes on another network object of the same streets, whose travel mode nothing has customized, take the
// plain search.
TEST(RouteThroughTheHierarchy, KeepsTheDirectionsShapesAndTraversedAvoidRestrictionsOfThePlainSearch) {
  std::mt19937 random(4);
  const TestNetwork town(RandomStreetMap(random, {.turn_delays = true}));
  MapRules rules = RandomSolverRules(random, town.map());
  rules.toll_usage = 5;
  ASSERT_NO_FATAL_FAILURE(CustomizeByAMatrix(random, town, rules));
  std::vector<MapPlace> stops;
  for (int stop = 0; stop < 40; ++stop) stops.push_back(RandomPlace(random, town.map()));
  struct Solved {
    ToldDirections directions;
    std::vector<double> shapes;
    int avoided;
    int64_t hierarchy_searches;
  };
  const auto solve = [&](const TestNetwork& network) {
    RouteAnalysis route(network.network());
    ApplyRules(route, network, rules);
    EnableDirections(route);
    route.Override(L"ReturnPerformanceMetrics", 1);
    for (size_t stop = 0; stop < stops.size(); ++stop) {
      route.AddPlace(L"Stops", network, stops[stop], {{L"RouteName", std::to_wstring(stop / 5)}});
    }
    EXPECT_OK(route.Solve());
    Solved solved{.directions = DirectionsOf(route.context()),
                  .avoided = route.CountMessages(L"avoid-restrictions"),
                  .hierarchy_searches = route.Metric(L"NetworkHierarchySearches")};
    for (const Ref<Row>& row : route.Rows(L"Routes")) {
      for (const Vertex& vertex : row->Shape()->Vertices()) {
        solved.shapes.insert(solved.shapes.end(), {vertex.x, vertex.y, vertex.m});
      }
    }
    return solved;
  };
  const Solved through = solve(town);
  const Solved plain = solve(TestNetwork(town.map()));
  EXPECT_GT(through.hierarchy_searches, 0);
  EXPECT_EQ(plain.hierarchy_searches, 0);
  EXPECT_GT(through.shapes.size(), 100u);
  EXPECT_THAT(through.shapes, AreNear(plain.shapes, 1e-6));
  EXPECT_GT(through.directions.steps.size(), 50u);
  ExpectTheSameDirections(through.directions, plain.directions);
  EXPECT_EQ(through.avoided, 1);
  EXPECT_EQ(plain.avoided, 1);
}

TEST(RouteThroughTheHierarchyOnRealStreets, TellsTheDirectionsOfThePlainSearch) {
  SKIP_WITHOUT_TEST_DATA();
  for (const std::string_view city : {"liechtenstein", "moscow"}) {
    SCOPED_TRACE(city);
    const RealStreets streets(city);
    const std::vector<RealPlace> places = streets.Places();
    const TravelModeSettings& mode = streets->schema().travel_modes.front();
    const auto set_up = [&](Analysis& analysis) {
      analysis.UseTravelMode(mode.name);
      analysis.KeepLocations();
      analysis.Override(L"ReturnPerformanceMetrics", 1);
    };
    // Enough origins, the places over and over, that the matrix customizes the travel mode.
    Analysis matrix(streets.network(), Create<IRZSolver>(CLSID_RZODCostMatrixSolver));
    set_up(matrix);
    matrix.Accumulate({});
    for (size_t place = 0; place < 320; ++place) {
      matrix.Add(L"Origins", places[place % places.size()].point);
      matrix.Add(L"Destinations", places[(7 * place) % places.size()].point);
    }
    ASSERT_OK(matrix.Solve());
    ASSERT_GT(matrix.Metric(L"NetworkHierarchySearches"), 0);

    const auto solve = [&](NetworkDataset* network) {
      RouteAnalysis route(network);
      set_up(route);
      EnableDirections(route);
      route.Accumulate({mode.distance_attribute, mode.time_attribute});
      for (size_t stop = 0; stop < std::min<size_t>(places.size(), 30); ++stop) {
        route.AddStop(places[stop].point, {{L"RouteName", std::to_wstring(stop / 5)}});
      }
      EXPECT_OK(route.Solve());
      return std::pair(DirectionsOf(route.context()), route.Metric(L"NetworkHierarchySearches"));
    };
    const auto [told, hierarchy_searches] = solve(streets.network());
    // A copy of the same streets, which nothing has customized.
    const auto [plain_told, plain_hierarchy_searches] = solve(RealStreets(city).network());
    EXPECT_GT(hierarchy_searches, 0);
    EXPECT_EQ(plain_hierarchy_searches, 0);
    EXPECT_GT(told.steps.size(), 100u);
    ExpectTheSameDirections(told, plain_told);
  }
}

/// Solves, and expects each edge row to have the shape that PopulateElementShapes gives it, and more than `at_least` of
/// them one.
void ExpectEdgeRowsShapedAsTheirFeaturesGive(RouteAnalysis& route, std::ptrdiff_t at_least) {
  ASSERT_OK(route.Solve());
  const auto result = As<RZTraversalResult>(Get(&route.context(), &IRZContext::get_Result));
  ASSERT_TRUE(result);
  Table& edges = *result->ElementClass(ElementType::kEdge);
  const std::vector<std::vector<uint64_t>> written = EdgeRowShapeBits(edges);
  EXPECT_GT(std::ranges::count_if(written, [](const auto& shape) { return !shape.empty(); }), at_least);

  for (Row& edge : edges.Update()) {
    edge.SetShape(nullptr);
    edge.Store();
  }
  ASSERT_OK(result->PopulateElementShapes({}, nullptr));
  const std::vector<std::vector<uint64_t>> populated = EdgeRowShapeBits(edges);
  ASSERT_EQ(written.size(), populated.size());
  std::vector<size_t> differing;
  for (size_t row = 0; row < written.size(); ++row) {
    if (written[row] != populated[row]) differing.push_back(row);
  }
  EXPECT_THAT(differing, testing::IsEmpty()) << "of " << written.size() << " edge rows";
}

// A route that follows its streets writes each edge row with its shape as it goes, which its line is made of; the
// shapes must be those that the rows get from their features afterwards, parts of edges at the stops and generalized
// lines included.
TEST(RouteOnRealStreets, WritesEachEdgeRowWithTheShapeThatItsFeatureGives) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets streets("liechtenstein");
  const std::vector<RealPlace> places = streets.Places();
  ASSERT_GT(places.size(), 30u);
  RouteAnalysis route(streets.network());
  route.UseTravelMode(streets->schema().travel_modes.front().name);
  for (size_t i = 0; i + 1 < 30; ++i) {
    route.AddStop(places[i].point, {{L"RouteName", places[i].name}});
    route.AddStop(places[i + 1].point, {{L"RouteName", places[i].name}});
  }

  for (const SolvePath path : kBothPaths) {
    for (const double precision : {0.0, 20.0}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(path) << " " << precision);
      route.UsePath(path);
      ASSERT_OK(route->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
      ASSERT_OK(route->put_OutputGeometryPrecision(Variant(precision)));
      ExpectEdgeRowsShapedAsTheirFeaturesGive(route, 200);
    }
  }
}

// Edge rows cut at stops along one street, both ways and back to a stop passed before, from a street's end, and at an
// added cost part way along a street; on a clock or not, with measures or without.
TEST(RouteOnRealStreets, WritesTheEdgeRowsOfOneStreetWithTheShapesThatItsFeatureGives) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets streets("liechtenstein");
  const std::vector<RealPlace> places = streets.Places();
  ASSERT_GT(places.size(), 10u);
  const Ref<Table> features = streets->SourceTable(1);
  const TravelModeSettings& mode = streets->schema().travel_modes.front();
  const auto street = [&](size_t place) { return features->GetRow(places[place].street_oid)->ShapeCopy(); };
  RouteAnalysis route(streets.network());
  route.UseTravelMode(mode.name);
  for (size_t i = 0; i < 8; ++i) {
    const Ref<Geometry> line = street(i);
    for (const double fraction : {0.7, 0.2, 0.7, 0.0, 0.5, 1.0})
      route.AddStop(line->PointAt(fraction), {{L"RouteName", Format(L"R{}", i)}});
  }
  const Ref<Geometry> barred = street(9);
  route.Add(
      L"Barriers", barred->PointAt(0.4),
      {{L"BarrierType", static_cast<int32_t>(BarrierType::kAddedCost)}, {L"Attr_" + mode.impedance_attribute, 1.0}});
  for (const double fraction : {0.1, 0.9}) route.AddStop(barred->PointAt(fraction), {{L"RouteName", L"Barred"}});

  for (const SolvePath path : kBothPaths) {
    for (const OutputLineType lines : {OutputLineType::kTrueShape, OutputLineType::kTrueShapeWithMeasure}) {
      for (const bool on_clock : {false, true}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(path) << " " << static_cast<int>(lines) << " " << on_clock);
        route.UsePath(path);
        ASSERT_OK(route->put_OutputLines(lines));
        ASSERT_OK(route->put_UseStartTime(on_clock));
        ASSERT_OK(route->put_StartTime(Date(3, 4, 8, 30)));
        ExpectEdgeRowsShapedAsTheirFeaturesGive(route, 40);
      }
    }
  }
}

// The streets of a stored network are read as each route is written, and a cancel heeded there leaves no route.
TEST(RouteOnRealStreets, ACancelAtAnyPollWhileTheStreetsAreReadLeavesNoRoutes) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets streets("liechtenstein");
  const std::vector<RealPlace> places = streets.Places();
  for (const SolvePath path : kBothPaths) {
    SCOPED_TRACE(static_cast<int>(path));
    RouteAnalysis route(streets.network(), path);
    route.UseTravelMode(streets->schema().travel_modes.front().name);
    for (size_t i = 0; i < 4; ++i) route.AddStop(places[i].point, {{L"RouteName", Format(L"R{}", i / 2)}});
    const int polls = route.CancelAtEachPoll([&] {
      EXPECT_TRUE(route.Rows(L"Routes").empty());
      const Ref<IRZResult> result = Get(route.context(), &IRZContext::get_Result);
      EXPECT_TRUE(!result || !Get(result, &IRZResult::get_HasValidResult));
    });
    EXPECT_GT(polls, 2);
    EXPECT_EQ(route.Rows(L"Routes").size(), 2u);
  }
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
