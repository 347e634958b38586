// Routes against costs that were found by other means.

#include "platform/com/class_registry.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/real_streets.h"
#include "tests/support/streets/rules_on_network.h"
#include "tests/travexor/solvers/route/route_analysis.h"
#include "travexor/interfaces/location.h"

namespace kovu::test {
namespace {

/// Leaves the rules that barrier rows can express, and that give one best cost.
void Simplify(MapRules& rules) {
  std::erase_if(rules.barriers, [](const MapBarrier& barrier) {
    return barrier.kind == MapBarrier::Kind::kAdd && barrier.from < barrier.to;
  });
  if (rules.toll_usage > 0) rules.toll_usage.reset();
  // The engine knows no policy for intersections.
  if (rules.u_turns == 3) rules.u_turns = 2;
}

Ref<IRZLocationRanges> RangesOf(const TestNetwork& town, const MapBarrier& barrier) {
  const auto ranges = Create<IRZLocationRanges>(CLSID_RZLocationRanges);
  Check(ranges->put_Located(true));
  if (barrier.node >= 0) {
    Check(ranges->AddJunction(town.JunctionOf(barrier.node).Id()));
    return ranges;
  }
  for (Edge edge : town->EdgesOfFeature(TestNetwork::kStreetsSource, town.map().streets[barrier.street].oid)) {
    const double from = std::max(barrier.from, edge.FromPosition());
    const double to = std::min(barrier.to, edge.ToPosition());
    if (from > to) continue;
    if (barrier.against) edge = edge.Opposite();
    const auto [low, high] = std::minmax({edge.FractionAt(from), edge.FractionAt(to)});
    Check(ranges->AddEdgeRange(edge.Id(), edge.Direction(), low, high));
  }
  return ranges;
}

void AddBarrier(RouteAnalysis& route, const TestNetwork& town, const MapBarrier& barrier, const std::wstring& field) {
  if (barrier.kind == MapBarrier::Kind::kAdd) {
    const bool at_node = barrier.node >= 0;
    route.AddPlace(
        L"Barriers", town,
        {barrier.node, barrier.street, barrier.from, at_node || !barrier.against, at_node || barrier.against},
        {{L"BarrierType", 2}, {field, barrier.value}});
    return;
  }
  const int32_t type = barrier.kind == MapBarrier::Kind::kScale;
  const int32_t id = route.AddUnlocated(L"PolygonBarriers", nullptr, {{L"BarrierType", type}, {field, barrier.value}});
  const Ref<Row> row = route.table(L"PolygonBarriers")->GetRow(id);
  Check(Require<IRZLocationRangesObject>(row)->put_LocationRanges(RangesOf(town, barrier)));
  row->Store();
}

void Apply(RouteAnalysis& route, const TestNetwork& town, const MapRules& rules) {
  route.KeepLocations();
  route->put_ImpedanceAttributeName(ImpedanceName(rules));
  route->put_RestrictionAttributeNames(Make<StringArray>(RestrictionNames(rules)));
  route->put_RestrictUTurns(static_cast<UTurnPolicy>(rules.u_turns));
  route->put_UseHierarchy(false);
  for (const auto& [attribute, parameter, value] : ParameterValues(rules)) {
    Check(route->put_AttributeParameterValue(attribute, parameter, value));
  }
  if (rules.time) route.StartAt(*rules.time);
  for (const MapBarrier& barrier : rules.barriers) AddBarrier(route, town, barrier, L"Attr_" + ImpedanceName(rules));
}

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
    MapRules rules = RandomRules(random, town.map());
    Simplify(rules);
    RouteAnalysis route(town.network(), GetParam());
    Apply(route, town, rules);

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
    for (const auto& [name, answer] : expected) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", route " << name);
      EXPECT_EQ(totals.contains(name), answer.has_value());
      if (!answer || !totals.contains(name)) continue;
      EXPECT_NEAR(totals.at(name), answer->cost, 1e-5 * (1 + answer->cost));
      ++found;
    }
  }
  EXPECT_GT(found, 300);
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
