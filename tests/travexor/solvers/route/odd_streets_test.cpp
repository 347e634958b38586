// Streets of odd shapes, which real data has: loops, streets side by side between two junctions, streets free one way,
// one-ways into a part that cannot be left, streets of a nanometre and of 100 km, a junction of 50 streets, streets
// that cross without meeting. Each solve's answer is the plain Dijkstra's.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/geometry/topology.h"
#include "tests/support/solving/indexed_streets.h"
#include "tests/support/streets/plain_dijkstra.h"
#include "tests/travexor/solvers/closest_facility/facility_analysis.h"
#include "tests/travexor/solvers/od_matrix/matrix_analysis.h"
#include "tests/travexor/solvers/route/route_analysis.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"

namespace kovu::test {
namespace {

// Small maps are built in code, each paired with a start and an end, and solved by the solvers
// under test and by PlainDijkstra on the bare map, whose cost and length count as the truth.
// Cases() lists the pairs, and the OddStreets tests run them on both solve paths under four U-turn
// policies. Places name nodes and streets by index, so the order in which a builder creates them
// is part of the case. OddSequence checks the best order of stops the same way, pricing the legs
// of each permutation with PlainDijkstra.
struct OddCase {
  std::string name;
  std::function<StreetMap()> map;
  MapPlace from, to;
};

MapPlace OnStreet(int street, double position) { return {.street = street, .position = position}; }

// The drawing gives street 0, AB, and Add makes street 1, which leaves B by C and comes back to B
// by D. As both its ends are one junction, two places on it are joined two ways: 0.2 to 0.8 takes
// 0.6 of the loop directly and 0.4 through B.
StreetMap Loop() {
  return Streets(R"(
      A---B   C

              D)")
      .Add("BCDB")
      .map();
}

// With one direction closed, going from 0.8 to 0.2 must run out of the loop at B and in again at
// its start, 0.4 of a lap, although both places are on the same street.
StreetMap OneWayLoop() {
  return Streets(R"(
      A---B   C

              D)")
      .Add("BCDB")
      .OneWay("BCDB")
      .map();
}

// Streets 1 and 2 both join B and C, so the pair of junctions no longer tells which street is
// meant.
StreetMap Parallel() {
  StreetMap map = Streets("A---B---C").Add("BC").map();
  map.streets[2].minutes = {5, 5};
  return map;
}

StreetMap ZeroOneWay() {
  StreetMap map = Streets("A---B---C").map();
  // Free from B to C and a minute back, so A to C costs 1 + 0 and C to A costs 1 + 1. A cost of
  // zero must still count as open; negative minutes are what closes a street.
  map.streets[1].minutes = {0, 1};
  return map;
}

// BC can be driven from B to C alone, and the block C, D, F, E has no other link to the rest: a
// route from A gets in, and none comes back out.
StreetMap Trap() {
  return Streets(R"(
      A---B-->C---D
              |   |
              E---F)")
      .map();
}

StreetMap OneStreet() { return Streets("A---B").map(); }

StreetMap TinyAndHuge() {
  StreetMap map = Streets("A---B---C---D").map();
  // B to C is one centimetre, C to D a hundred kilometres.
  const double bx = map.nodes[NodeOf(map, 'B')].x;
  map.nodes[NodeOf(map, 'C')].x = bx + 0.01;
  map.nodes[NodeOf(map, 'D')].x = bx + 100'000.01;
  // The minutes are refilled after the nodes have moved, since Length depends on where they are.
  // At 100 metres a minute, BC takes 0.0001 minutes and CD 1000.
  for (MapStreet& street : map.streets) street.minutes.fill(map.Length(street.nodes) / 100);
  return map;
}

StreetMap Micro(double meters) {
  StreetMap map = Streets("A---B---C---D").map();
  const double bx = map.nodes[NodeOf(map, 'B')].x;
  map.nodes[NodeOf(map, 'C')].x = bx + meters;
  // D moves along with C, so CD keeps its 100 metres. With B and C a nanometre apart, BC costs
  // 1e-11 minutes, far below the tolerance of the checks: that case asks whether a route still
  // gets across.
  map.nodes[NodeOf(map, 'D')].x = bx + meters + 100;
  for (MapStreet& street : map.streets) street.minutes.fill(map.Length(street.nodes) / 100);
  return map;
}

StreetMap RepeatedVertex() {
  StreetMap map = Streets("A---B---C").map();
  map.streets[0].nodes = {map.streets[0].nodes[0], map.streets[0].nodes[1], map.streets[0].nodes[1]};
  return map;
}

// Join makes one street of the five sides, which touches B twice, first on its way and then with
// its end. Position 0.9 lies on the last side, from E back to B.
StreetMap SelfTouching() {
  return Streets(R"(
      A---B---C
          |   |
          E---D)")
      .Join("ABCDEB")
      .map();
}

StreetMap Star50() {
  StreetMap map = Streets("A").map();
  // Spoke i runs from node 0 to node i + 1 and takes 1 + i / 100 minutes, so no two cost the same
  // and a mix-up shows in the total. Node 3 to node 49 uses spokes 2 and 48: 1.02 + 1.48 = 2.5
  // minutes.
  for (int i = 0; i < 50; ++i) {
    const double angle = i * 2 * std::numbers::pi / 50;
    map.nodes.push_back({map.nodes[0].x + 100 * std::cos(angle), map.nodes[0].y + 100 * std::sin(angle)});
    MapStreet street{i + 1, {0, i + 1}};
    street.name = L"S" + std::to_wstring(i);
    street.minutes = {1.0 + i / 100.0, 1.0 + i / 100.0};
    map.streets.push_back(street);
  }
  return map;
}

// The plus sign is a crossing without a junction: A to D has a route, A to C has none.
StreetMap Overpass() {
  return Streets(R"(
          A
          |
      B---+---C
          |
          D)")
      .map();
}

StreetMap NothingTraversable() {
  StreetMap map = Streets("A---B---C").map();
  for (MapStreet& street : map.streets) street.minutes = {-1, -1};
  return map;
}

/// The loop with a turn onto it, or off it, banned or slowed.
StreetMap LoopTurn(bool into, bool along, double minutes) {
  StreetMap map = Loop();
  const std::vector<MapLink> links = map.Links();
  // AB, BA, the loop by C, the loop by D.
  MapTurn turn{1};
  // The loop is one street, so the turn is told apart by the direction of travel on it. With the
  // way in by C banned, a place at 0.25 is reached by D, over three quarters of the loop.
  turn.links = into ? std::vector{links[0], links[along ? 2 : 3]} : std::vector{links[along ? 2 : 3], links[1]};
  turn.banned = minutes < 0;
  turn.minutes = std::max(minutes, 0.0);
  map.turns.push_back(turn);
  return map;
}

StreetMap ParallelTurn(bool fast, double minutes) {
  StreetMap map = Parallel();
  const std::vector<MapLink> links = map.Links();
  // AB, BA, BC, CB, BC slow, CB slow.
  MapTurn turn{1};
  // With 10 minutes on the turn onto the fast BC, A to C costs 1 + 5 by the slow street instead of
  // 1 + 10 + 1. With 10 on the turn onto the slow one, its middle is cheaper round by C, 1 + 1 +
  // 2.5, than straight in, 1 + 10 + 2.5.
  turn.links = {links[0], links[fast ? 2 : 4]};
  turn.banned = minutes < 0;
  turn.minutes = std::max(minutes, 0.0);
  map.turns.push_back(turn);
  return map;
}

// Cost no longer chooses between the two ways round the loop. The cases leave half a lap either
// way, as from B to 0.5 or from 0.2 to 0.7, so the check of the meters holds whichever way is
// taken.
StreetMap AllFree() {
  StreetMap map = Loop();
  for (MapStreet& street : map.streets) street.minutes = {0, 0};
  return map;
}

// Builders are stored as functions, so listing the cases builds no map and each test gets a fresh
// one. The names go into test names, which GoogleTest wants unique and made of letters, digits and
// underscores.
std::vector<OddCase> Cases() {
  return {
      {"LoopToLoop", Loop, OnStreet(1, 0.2), OnStreet(1, 0.8)},
      {"LoopBackward", Loop, OnStreet(1, 0.8), OnStreet(1, 0.2)},
      {"OneWayLap", OneWayLoop, OnStreet(1, 0.8), OnStreet(1, 0.2)},
      {"OneWayLapAndOut", OneWayLoop, OnStreet(1, 0.1), {.node = 0}},
      {"AllFree", AllFree, {.node = 0}, OnStreet(1, 0.5)},
      {"AllFreeOnLoop", AllFree, OnStreet(1, 0.2), OnStreet(1, 0.7)},
      {"IntoLoop", Loop, {.node = 0}, OnStreet(1, 0.5)},
      {"OutOfLoop", Loop, OnStreet(1, 0.5), {.node = 0}},
      {"SlowParallel", Parallel, {.node = 0}, OnStreet(2, 0.5)},
      {"FastParallel", Parallel, OnStreet(2, 0.5), {.node = 2}},
      {"ZeroAlong", ZeroOneWay, {.node = 0}, {.node = 2}},
      {"ZeroAgainst", ZeroOneWay, {.node = 2}, {.node = 0}},
      {"ZeroInside", ZeroOneWay, OnStreet(1, 0.2), OnStreet(1, 0.8)},
      {"ZeroInsideBack", ZeroOneWay, OnStreet(1, 0.8), OnStreet(1, 0.2)},
      {"IntoTrap", Trap, {.node = 0}, OnStreet(4, 0.5)},
      {"InsideTrap", Trap, OnStreet(4, 0.5), OnStreet(2, 0.5)},
      {"OneStreet", OneStreet, OnStreet(0, 0.1), OnStreet(0, 0.9)},
      {"OneStreetBack", OneStreet, OnStreet(0, 0.9), OnStreet(0, 0.1)},
      {"Tiny", TinyAndHuge, {.node = 0}, OnStreet(1, 0.5)},
      {"Huge", TinyAndHuge, OnStreet(1, 0.5), OnStreet(2, 0.999)},
      {"RepeatedVertex", RepeatedVertex, OnStreet(0, 0.5), {.node = 2}},
      {"SelfTouching", SelfTouching, {.node = 0}, OnStreet(0, 0.9)},
      {"Micro1mm", [] { return Micro(1e-3); }, OnStreet(1, 0.5), {.node = 3}},
      {"Micro10um", [] { return Micro(1e-5); }, OnStreet(1, 0.5), {.node = 3}},
      {"Micro10umFromA", [] { return Micro(1e-5); }, {.node = 0}, {.node = 3}},
      {"Micro1nm", [] { return Micro(1e-9); }, {.node = 0}, {.node = 3}},
      {"LoopTurnBannedIn", [] { return LoopTurn(true, true, -1); }, {.node = 0}, OnStreet(1, 0.25)},
      {"LoopTurnBannedInOther", [] { return LoopTurn(true, false, -1); }, {.node = 0}, OnStreet(1, 0.25)},
      {"LoopTurnBannedOut", [] { return LoopTurn(false, true, -1); }, OnStreet(1, 0.75), {.node = 0}},
      {"LoopTurnSlowIn", [] { return LoopTurn(true, true, 3); }, {.node = 0}, OnStreet(1, 0.25)},
      {"LoopTurnSlowInOther", [] { return LoopTurn(true, false, 3); }, {.node = 0}, OnStreet(1, 0.25)},
      {"LoopTurnSlowOut", [] { return LoopTurn(false, false, 3); }, OnStreet(1, 0.25), {.node = 0}},
      {"LoopTurnBannedAround", [] { return LoopTurn(true, true, -1); }, {.node = 0}, {.node = 0}},
      {"ParallelTurnBanned", [] { return ParallelTurn(true, -1); }, {.node = 0}, {.node = 2}},
      {"ParallelTurnSlow", [] { return ParallelTurn(true, 10); }, {.node = 0}, {.node = 2}},
      {"ParallelTurnSlowOnSlow", [] { return ParallelTurn(false, 10); }, {.node = 0}, OnStreet(2, 0.5)},
      {"Star50", Star50, OnStreet(7, 0.5), OnStreet(42, 0.5)},
      {"Star50Ends", Star50, {.node = 3}, {.node = 49}},
      {"Overpass", Overpass, {.node = 0}, {.node = 2}},
      {"OverpassAlong", Overpass, {.node = 0}, {.node = 3}},
      {"TwoJunctions", OneStreet, {.node = 0}, {.node = 1}},
      {"NothingTraversable", NothingTraversable, {.node = 0}, {.node = 2}},
  };
}

class OddStreets : public testing::TestWithParam<std::tuple<OddCase, SolvePath>> {};

std::string NameOf(const testing::TestParamInfo<std::tuple<OddCase, SolvePath>>& info) {
  return std::get<0>(info.param).name + (std::get<1>(info.param) == SolvePath::kEngine ? "Engine" : "Classic");
}

INSTANTIATE_TEST_SUITE_P(, OddStreets, testing::Combine(testing::ValuesIn(Cases()), testing::ValuesIn(kBothPaths)),
                         NameOf);

/// Answers that there is none as a failure or as a partial solve.
void ExpectNone(HRESULT result, bool partial) { EXPECT_FALSE(result >= 0 && !partial) << result; }

TEST_P(OddStreets, RoutesFacilitiesMatricesAndServiceAreasFindThePlainDijkstrasCosts) {
  const auto& [c, path] = GetParam();
  const TestNetwork town(c.map());
  for (const int u_turns : {1, 0, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "U-turns " << u_turns);
    // The same number goes to the solvers as a UTurnPolicy and to the reference in MapRules, so
    // both must number the policies alike.
    const auto policy = static_cast<UTurnPolicy>(u_turns);
    MapRules rules;
    rules.u_turns = u_turns;
    const auto expected = PlainDijkstra(town.map(), rules, c.from, c.to);

    RouteAnalysis route(town.network(), path);
    Check(route->put_RestrictUTurns(policy));
    route.Accumulate({L"Meters"});
    route.AddPlace(L"Stops", town, c.from);
    route.AddPlace(L"Stops", town, c.to);
    const HRESULT routed = route.Solve();
    FacilityAnalysis facility(town.network(), path);
    Check(facility->put_RestrictUTurns(policy));
    facility.AddPlace(L"Incidents", town, c.from);
    facility.AddPlace(L"Facilities", town, c.to);
    const HRESULT found = facility.Solve();
    MatrixAnalysis matrix(town.network(), path);
    Check(matrix->put_RestrictUTurns(policy));
    matrix.AddPlace(L"Origins", town, c.from);
    matrix.AddPlace(L"Destinations", town, c.to);
    matrix.Solve();
    // Where no way exists, the route and the facility solve may fail or call themselves partial,
    // while the matrix is judged by having no lines.
    if (!expected) {
      ExpectNone(routed, route.partial());
      ExpectNone(found, facility.partial());
      EXPECT_THAT(matrix.LineCosts(), testing::IsEmpty());
      continue;
    }
    ASSERT_OK(routed);
    EXPECT_NEAR(route.Total(), expected->cost, 1e-6);
    EXPECT_NEAR(route.Total(L"Meters"), expected->meters, 1e-3);
    EXPECT_NEAR(route.Line()->Length(), expected->meters, 1e-3);
    ASSERT_OK(found);
    EXPECT_THAT(facility.OfRoutes(L"Total_Minutes"), AreNear({expected->cost}));
    // Without this count, the loop below would pass on an empty matrix.
    EXPECT_EQ(matrix.LineCosts().size(), 1u);
    for (const auto& [pair, cost] : matrix.LineCosts()) EXPECT_NEAR(cost, expected->cost, 1e-6);
  }

  // A service area from the first place, or toward it, that just reaches the second: its lines reach as far, and
  // no further than the break.
  for (const auto direction : {TravelDirection::kFromFacility, TravelDirection::kToFacility}) {
    const bool away = direction == TravelDirection::kFromFacility;
    SCOPED_TRACE(away ? "away" : "toward");
    // Toward the facility, travel runs from c.to to c.from, so the reference swaps its ends while
    // the facility stays at c.from.
    const auto reach = PlainDijkstra(town.map(), {}, away ? c.from : c.to, away ? c.to : c.from);
    if (!reach) continue;
    // The extra thousandth of a minute keeps the second place inside the break despite rounding,
    // and the break above zero where the cost is 0.
    ServiceAreaAnalysis area(town, {reach->cost + 1e-3}, path);
    Check(area->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
    Check(area->put_OutputPolygons(OutputPolygonType::kDetailed));
    Check(area->put_TravelDirection(direction));
    area.AddPlace(L"Facilities", town, c.from);
    ASSERT_OK(area.Solve());
    const auto polygons = area.Rows(L"SAPolygons");
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_TRUE(Contains(*polygons[0]->Shape(), *town.PointOf(c.from)));
    double farthest = 0;
    for (const Ref<Row>& line : area.Rows(L"SALines")) {
      farthest = std::max({farthest, line->Double(line->FindField(L"FromCumul_Minutes")),
                           line->Double(line->FindField(L"ToCumul_Minutes"))});
    }
    EXPECT_GE(farthest, reach->cost - 1e-6);
    EXPECT_LE(farthest, reach->cost + 1e-3 + 1e-6);
  }
}

TEST_P(OddStreets, RoutesThroughTheHierarchyAndTheRouteIndexFindThePlainDijkstrasCosts) {
  const auto& [c, path] = GetParam();
  StreetMap map = c.map();
  // With all streets on one level the hierarchy has nothing to leave out, so its routes must cost
  // what the plain search finds.
  for (MapStreet& street : map.streets) street.hierarchy = 1;
  for (const int u_turns : {1, 0, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "U-turns " << u_turns);
    // Declared before the network, the folder is destroyed after it. Both are made anew for each
    // policy, because the policy is given to IndexedStreets and not to the route.
    const TemporaryFolder folder;
    const TestNetwork town = IndexedStreets(map, folder, static_cast<UTurnPolicy>(u_turns));
    MapRules rules;
    rules.u_turns = u_turns;
    const auto expected = PlainDijkstra(town.map(), rules, c.from, c.to);
    for (const bool index : {false, true}) {
      SCOPED_TRACE(index ? "index" : "hierarchy");
      RouteAnalysis route(town.network(), path);
      route.UseTravelMode(L"Driving Time");
      Check(route->put_UseHierarchy(!index));
      Check(route->put_AllowRouteIndex(index));
      route.Accumulate({L"Meters"});
      route.AddPlace(L"Stops", town, c.from);
      route.AddPlace(L"Stops", town, c.to);
      const HRESULT routed = route.Solve();
      if (!expected) {
        ExpectNone(routed, route.partial());
        continue;
      }
      ASSERT_OK(routed);
      EXPECT_NEAR(route.Total(), expected->cost, 1e-6);
      EXPECT_NEAR(route.Total(L"Meters"), expected->meters, 1e-3);
    }
  }
}

// A loop BCDB, a slow street EF beside the fast one, a trap past the one-way FG.
StreetMap OddTown() {
  StreetMap map = Streets(R"(
      A---B   C   E---F-->G---H
      |               |   |   |
      I---------------J   K---L

              D)")
                      .Add("BCDB")
                      .Add("EF")
                      .map();
  map.streets.back().minutes = {5, 5};
  return map;
}

class OddSequence : public testing::TestWithParam<SolvePath> {};
INSTANTIATE_TEST_SUITE_P(, OddSequence, testing::ValuesIn(kBothPaths), testing::PrintToStringParamName());

// Stops on both sides of the loop, on the slow street and, last, in the trap, which a tour that comes home leaves out.
TEST_P(OddSequence, TheBestOrderCostsWhatTheCheapestOfAllOrdersCosts) {
  const TestNetwork town(OddTown());
  const auto street = [&](std::wstring_view name) {
    return static_cast<int>(std::ranges::find(town.map().streets, name, &MapStreet::name) - town.map().streets.begin());
  };
  // The slow EF was added last, so it is found by its index and not by a name that the fast street
  // could share.
  const int slow = static_cast<int>(town.map().streets.size()) - 1;
  const std::vector<MapPlace> places{town.At('A'), OnStreet(street(L"BCDB"), 0.3), OnStreet(slow, 0.5),
                                     OnStreet(street(L"BCDB"), 0.8), OnStreet(street(L"KL"), 0.5)};
  const auto cost = [&](int from, int to) {
    const auto answer = PlainDijkstra(town.map(), {}, places[from], places[to]);
    // Infinity rules out an order with an impossible leg. Nothing leads out of the trap, so of the
    // 24 orders away from home just the 6 that end there stay finite.
    return answer ? answer->cost : std::numeric_limits<double>::infinity();
  };
  for (const bool home : {false, true}) {
    SCOPED_TRACE(home ? "home" : "away");
    RouteAnalysis route(town.network(), GetParam());
    route.Reorder(/*preserve_first=*/true, /*preserve_last=*/home);
    for (const MapPlace& place : places) route.AddPlace(L"Stops", town, place);
    if (home) route.AddPlace(L"Stops", town, places[0]);
    ASSERT_OK(route.Solve());
    // next_permutation visits all orders only when it starts from the sorted one, so the indices
    // must rise. The tour home leaves out place 4, as the solver has to.
    std::vector<int> order{1, 2, 3};
    if (!home) order.push_back(4);
    double best = std::numeric_limits<double>::infinity();
    do {
      double total = cost(0, order.front()) + (home ? cost(order.back(), 0) : 0);
      for (size_t i = 1; i < order.size(); ++i) total += cost(order[i - 1], order[i]);
      best = std::min(best, total);
    } while (std::ranges::next_permutation(order).found);
    EXPECT_NEAR(route.Total(), best, 1e-6);
  }
}

}  // namespace
}  // namespace kovu::test
