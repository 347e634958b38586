/*
 * Tests how the route solver puts stops in their best order. The first tests compare it with
 * answers worked out here by brute force on small random maps: PlainDijkstra prices each leg,
 * every permitted order is summed, and the solver's total must agree with the cheapest. Later
 * tests use small drawn maps where the order, total, status and messages can be worked out by
 * hand, for time windows, curb sides, dead ends, barriers and route names. Stops are loaded in a
 * known order and the sequence is read back per stop in that same order, so an expected list gives
 * each loaded stop its position on the route.
 */
#include "tests/support/streets/plain_dijkstra.h"
#include "tests/support/streets/random_streets.h"
#include "tests/travexor/solvers/route/route_analysis.h"
#include "travexor/solvers/route/errors.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

// Infinity survives addition, so one leg without a way makes the sum for a whole order infinite.
// That is why sums are built without checks and compared with kNoWay only at the end.
constexpr double kNoWay = std::numeric_limits<double>::infinity();

// A single loop, A-B-D-C and back, so a stop passed without turning can still be left by going on
// round.
constexpr std::string_view kSquare = R"(
    A---B
    |   |
    C---D)";

// Two blocks that share the street BE. CG hangs off them and leads nowhere, so whoever drives
// towards G without a U-turn cannot come back.
constexpr std::string_view kBlocksWithADeadEnd = R"(
    A---B---C---G
    |   |   |
    D---E---F)";

// Turns the empty answer for an unreachable place into kNoWay, so that callers can add and compare
// costs directly.
double CostBetween(const StreetMap& map, const MapRules& rules, const MapPlace& from, const MapPlace& to) {
  const std::optional<MapAnswer> answer = PlainDijkstra(map, rules, from, to);
  return answer ? answer->cost : kNoWay;
}

/// All of which can be reached from each other.
std::vector<MapPlace> ConnectedPlaces(std::mt19937& random, const StreetMap& map, const MapRules& rules, size_t count) {
  // Draws places at random and keeps those with a way to and from each one already kept. It
  // returns only when count places are found, so the map must have that many that connect.
  std::vector<MapPlace> places;
  for (int tries = 1; places.size() < count; ++tries) {
    // An early pick may lie in a pocket too small for the full count. Starting afresh at every
    // 50th try keeps the loop from being stuck with it.
    if (tries % 50 == 0) places.clear();
    const MapPlace place = RandomPlace(random, map);
    const auto connects = [&](const MapPlace& other) {
      // The sum is finite only if both directions are, which matters on one-way streets.
      return CostBetween(map, rules, place, other) + CostBetween(map, rules, other, place) < kNoWay;
    };
    // The new place is also tested against itself, because all_of is true for an empty list and
    // would let in the first one untested.
    if (connects(place) && std::ranges::all_of(places, connects)) places.push_back(place);
  }
  return places;
}

// Prices each pair of places once, then sums the legs of each permitted order from that table. The
// work grows with the factorial of the places that may move, so callers must keep the list short.
double CheapestOrder(const StreetMap& map, std::span<const MapPlace> places, bool keep_first, bool keep_last) {
  std::vector<std::vector<double>> costs;
  for (const MapPlace& from : places) {
    costs.emplace_back();
    for (const MapPlace& to : places) costs.back().push_back(CostBetween(map, {}, from, to));
  }
  std::vector<size_t> order(places.size());
  // next_permutation reaches every order only when it starts from the ascending one. The bools
  // move the ends of its range by 0 or 1: with four places and both ends kept, only the middle two
  // are permuted, giving two orders.
  std::iota(order.begin(), order.end(), 0);
  double cheapest = kNoWay;
  do {
    double cost = 0;
    for (size_t i = 1; i < order.size(); ++i) cost += costs[order[i - 1]][order[i]];
    cheapest = std::min(cheapest, cost);
  } while (std::next_permutation(order.begin() + keep_first, order.end() - keep_last));
  return cheapest;
}

TEST_P(RouteOnBothPaths, BestSequenceIsTheCheapestOfAllOrders) {
  for (unsigned seed = 0; seed < 28; ++seed) {
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.turn_delays = seed % 3 == 0}));
    // Seeds 0 to 27 give 2 to 8 places, so at most 8! = 40320 orders are tried. Each size gets
    // four seeds, which take the two low bits through all four ways of keeping the ends.
    const std::vector<MapPlace> places = ConnectedPlaces(random, town.map(), {}, 2 + seed / 4);
    const bool keep_first = seed & 1;
    const bool keep_last = seed & 2;

    RouteAnalysis route(town.network(), GetParam());
    route.KeepLocations();
    route->put_UseHierarchy(false);
    route.Reorder(keep_first, keep_last);
    for (const MapPlace& place : places) route.AddPlace(L"Stops", town, place);
    ASSERT_OK(route.Solve()) << "seed " << seed;
    EXPECT_NEAR(route.Total(), CheapestOrder(town.map(), places, keep_first, keep_last), 1e-5) << "seed " << seed;

    const std::vector<double> sequence = route.OfStops(L"Sequence");
    // As many distinct numbers as places means that no position was given twice.
    EXPECT_EQ(std::set(sequence.begin(), sequence.end()).size(), places.size());
    // Stops are added in the order of places, so the front of the list is the stop to be kept
    // first and the back is the one to be kept last.
    EXPECT_TRUE(!keep_first || sequence.front() == 1);
    EXPECT_TRUE(!keep_last || sequence.back() == places.size());
  }
}

TEST_P(RouteOnBothPaths, SidesOfNoUTurnStopsAreTheCheapestOfAllChoices) {
  // These rules steer the reference search and RestrictUTurns steers the solver. The two must be
  // changed together, or the totals compared would belong to different problems.
  const MapRules rules{.u_turns = 2};
  for (unsigned seed = 0; seed < 12; ++seed) {
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random));
    std::vector<MapPlace> places = ConnectedPlaces(random, town.map(), rules, 6);
    RouteAnalysis route(town.network(), GetParam());
    route.KeepLocations();
    route->put_UseHierarchy(false);
    route->put_RestrictUTurns(UTurnPolicy::kAtDeadEnds);
    // Points into places, so that vector must not grow or be reassigned while the choices are
    // tried.
    std::vector<MapPlace*> undecided;
    for (MapPlace& place : places) {
      const int32_t id = route.AddPlace(L"Stops", town, place);
      // Only a middle stop on a street open to both sides has a side to decide. The first and last
      // stops are never passed, and a stop at a node or bound to one side has no choice left.
      if (id == 1 || id == 6 || place.node >= 0 || place.along != place.against) continue;
      route.Edit(L"Stops", id, {{L"CurbApproach", 3}});
      undecided.push_back(&place);
    }

    double cheapest = kNoWay;
    // Each bit of choice fixes one stop's side. With two undecided stops, choice 2 (binary 10)
    // sets the first to against and the second to along. At most four stops are undecided, so
    // there are at most 16 choices, and with none the loop still runs once.
    for (unsigned choice = 0; choice < 1u << undecided.size(); ++choice) {
      for (size_t i = 0; i < undecided.size(); ++i) undecided[i]->against = !(undecided[i]->along = choice >> i & 1);
      double cost = 0;
      // The side was written into the place itself, so the leg that arrives and the leg that
      // leaves use the same one. This is what rules out turning round at the stop.
      for (size_t i = 1; i < places.size(); ++i) cost += CostBetween(town.map(), rules, places[i - 1], places[i]);
      cheapest = std::min(cheapest, cost);
    }

    // A window that is never missed changes only how the sides are found.
    route.Edit(L"Stops", 1 + seed % 6, {{L"TimeWindowEnd", Clock(23)}});
    route.StartAt(Clock(1).days);
    for (const bool with_windows : {false, true}) {
      route->put_UseTimeWindows(with_windows);
      // The places were found connected while both sides were open. Holding each stop to one side
      // can still cut the tour, so having no solution is a valid expectation here.
      ASSERT_EQ(route.Solve(), cheapest < kNoWay ? S_OK : solver_error::kNoSolution) << "seed " << seed;
      if (cheapest == kNoWay) continue;
      EXPECT_NEAR(route.Total(), cheapest, 1e-5) << "seed " << seed;
    }
  }
}

TEST_P(RouteOnBothPaths, BestSequenceKeepsTheSidesOfStopsWithAnyCurbApproach) {
  const MapRules rules{.u_turns = 2};
  for (unsigned seed = 0; seed < 48; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random));
    // The 48 seeds run through 1 to 6 places and both flags, each combination twice. Seed 20, for
    // example, gives 20 % 6 + 1 = 3 places, with 20 / 6 = 3 and 20 / 12 = 1 both odd, so both ends
    // are kept.
    std::vector<MapPlace> places = ConnectedPlaces(random, town.map(), rules, 1 + seed % 6);
    const bool keep_first = seed / 6 & 1;
    const bool keep_last = seed / 12 & 1;
    RouteAnalysis route(town.network(), GetParam());
    route.KeepLocations();
    route->put_UseHierarchy(false);
    route->put_RestrictUTurns(UTurnPolicy::kAtDeadEnds);
    route.Reorder(keep_first, keep_last);
    // Each stop on a street may be reached from either side, from one (1 and 2), or passed without a U-turn (3).
    std::vector<int> curbs;
    for (MapPlace& place : places) {
      // Taking the minimum with 3 maps the draws 3, 4 and 5 to 3, so about half of the stops that
      // have a choice must be passed without a U-turn.
      const int curb =
          place.node >= 0 || place.along != place.against ? 0 : std::min(3, static_cast<int>(random() % 6));
      // Sides 1 and 2 are narrowed in the place before it is loaded, so the solver and the
      // reference see the same limit. Side 3 leaves the place open and is set on the stop instead.
      if (curb == 1 || curb == 2) place.against = !(place.along = curb == 1);
      const int32_t id = route.AddPlace(L"Stops", town, place);
      if (curb == 3) route.Edit(L"Stops", id, {{L"CurbApproach", 3}});
      curbs.push_back(curb);
    }

    // A stop is met as it was loaded (0), or along (1) or against (2) its street where it allows no U-turn.
    const auto met = [&](size_t stop, int side) {
      // Works on a copy, since places must keep what the solver was given.
      MapPlace place = places[stop];
      if (side != 0) place.against = !(place.along = side == 1);
      return place;
    };
    // Indexed by from * size + to, then by the side on leaving and the side on arriving. With four
    // places, the leg from 2 to 3 is entry 11.
    std::vector<std::array<std::array<double, 3>, 3>> leg_costs(places.size() * places.size());
    for (size_t from = 0; from < places.size(); ++from) {
      for (size_t to = 0; to < places.size(); ++to) {
        for (int out = 0; out < 3; ++out) {
          for (int in = 0; in < 3; ++in) {
            // Sides 1 and 2 are looked up only for stops with curb 3, so other entries need no
            // search and stay infinite.
            const bool needed = (out == 0 || curbs[from] == 3) && (in == 0 || curbs[to] == 3);
            leg_costs[from * places.size() + to][out][in] =
                needed ? CostBetween(town.map(), rules, met(from, out), met(to, in)) : kNoWay;
          }
        }
      }
    }
    double cheapest = kNoWay;
    std::vector<size_t> order(places.size());
    std::iota(order.begin(), order.end(), 0);
    // With a single place kept both first and last, the range to permute would end before it
    // begins, so the closing condition checks the size before calling next_permutation.
    do {
      // The bits belong to positions in the order, not to stops. Bits of positions without a
      // choice only repeat the same sums. Six places make 64 choices for each of up to 720 orders.
      for (unsigned choice = 0; choice < 1u << places.size(); ++choice) {
        // The ends of the tour are met from either side.
        const auto side = [&](size_t i) {
          const bool at_end = i == 0 || i + 1 == order.size();
          // A clear bit gives side 1 and a set bit gives side 2, matching the sides that met
          // understands.
          return curbs[order[i]] == 3 && !at_end ? 1 + static_cast<int>(choice >> i & 1) : 0;
        };
        double cost = 0;
        for (size_t i = 1; i < order.size(); ++i) {
          // Position i - 1 is left on the same side on which the previous leg arrived there, so a
          // held side carries through the stop.
          cost += leg_costs[order[i - 1] * places.size() + order[i]][side(i - 1)][side(i)];
        }
        cheapest = std::min(cheapest, cost);
      }
    } while (places.size() > 1 && std::next_permutation(order.begin() + keep_first, order.end() - keep_last));

    const HRESULT outcome = route.Solve();
    if (places.size() == 1) {
      EXPECT_EQ(outcome, route_error::kNoValidRoute);  // A route has two stops at least.
      continue;
    }
    // Where no order works the outcome is left open: the dead-end tests below show that such a
    // route may be cut short with success or refused.
    if (cheapest == kNoWay) continue;
    ASSERT_OK(outcome);
    // The sides of no-U-turn stops are chosen after the order, so with them the tour may miss the cheapest one, but it
    // never costs less than a tour that keeps every side.
    if (std::ranges::count(curbs, 3) == 0) {
      EXPECT_NEAR(route.Total(), cheapest, 1e-5);
    } else {
      EXPECT_GE(route.Total(), cheapest - 1e-5);
    }
    const std::vector<double> sequence = route.OfStops(L"Sequence");
    EXPECT_TRUE(!keep_first || sequence.front() == 1);
    EXPECT_TRUE(!keep_last || sequence.back() == places.size());
  }
}

TEST_P(RouteOnBothPaths, TimeWindowsChangeTheOrderAndAreKept) {
  const TestNetwork town = Streets(kHighStreet).Minutes("ABCDE", 10).Build();
  // A opens at 8:00 and D, 30 minutes on, closes at 8:30, so the route must leave at 8:00 even
  // when no start time is used.
  for (const bool with_start : {true, false}) {
    RouteAnalysis route(town.network(), GetParam());
    route.Reorder(/*preserve_first=*/true, /*preserve_last=*/false);
    route.StartAt(Clock(8).days);
    route->put_UseStartTime(with_start);
    route.AddStop(town.Point('A'), {{L"TimeWindowStart", Clock(8)}});
    route.AddStop(town.Point('D'), {{L"TimeWindowEnd", Clock(8, 30)}});
    route.AddStop(town.Point('B'), {{L"TimeWindowStart", Clock(9)}, {L"TimeWindowEnd", Clock(9, 5)}});
    route.AddStop(town.Point('C'), {{L"Attr_Minutes", 5.0}});
    ASSERT_OK(route.Solve());
    // Positions follow the loading order A, D, B, C, so this reads as the plain run A, B, C, D.
    EXPECT_THAT(route.OfStops(L"Sequence"), ElementsAre(1, 4, 2, 3));

    route->put_UseTimeWindows(true);
    ASSERT_OK(route.Solve());
    EXPECT_THAT(route.OfStops(L"Sequence"), ElementsAre(1, 2, 4, 3));
    EXPECT_THAT(route.OfRoutes(L"TotalViolation_Minutes"), ElementsAre(0));
    // Now A, D, C, B: D is reached at 8:30, C at 8:40 and left at 8:45 after its 5 minutes, B at
    // 8:55, then 5 minutes of waiting until 9:00. That makes 60 minutes.
    EXPECT_NEAR(route.Total(), 60, 1e-6);
  }
}

// Without a start time the route may leave at any time, even weeks before the first window, so a stop that takes
// longer than that goes first.
TEST_P(RouteOnBothPaths, WithoutAStartTimeTheRouteLeavesAsEarlyAsItsWindowsNeed) {
  const TestNetwork town = Streets(kHighStreet).Minutes("ABCDE", 10).Build();
  RouteAnalysis route(town.network(), GetParam());
  route.Reorder(/*preserve_first=*/true, /*preserve_last=*/true);
  route->put_UseTimeWindows(true);
  route->put_UseStartTime(false);
  route.AddStop(town.Point('A'));
  route.AddStop(town.Point('B'), {{L"Attr_Minutes", 20.0 * 1440}});
  for (int stop = 0; stop < 2; ++stop) {
    route.AddStop(town.Point('C'), {{L"TimeWindowStart", Clock(8)}, {L"TimeWindowEnd", Clock(8, 30)}});
  }
  route.AddStop(town.Point('E'), {{L"TimeWindowStart", Clock(9)}, {L"TimeWindowEnd", Clock(9, 30)}});
  ASSERT_OK(route.Solve());
  // The two stops at C are alike, so either may come first.
  EXPECT_THAT(route.OfStops(L"Sequence"), ElementsAre(1, 2, testing::AnyOf(3, 4), testing::AnyOf(3, 4), 5));
  EXPECT_THAT(route.OfRoutes(L"TotalViolation_Minutes"), ElementsAre(0));
  // The legs take 10 + 10 + 20 minutes and the stay at B takes 20 days. Leaving C at its latest,
  // 8:30, reaches E at 8:50, which adds 10 minutes of waiting.
  EXPECT_NEAR(route.Total(), 20 * 1440 + 50, 1e-6);
}

TEST_P(RouteOnBothPaths, OrdersStopsThatAllowNoUTurnByTheWayRound) {
  const TestNetwork town = Streets(kSquare).NoUTurns().Build();
  RouteAnalysis route(town.network(), GetParam());
  route.Reorder(/*preserve_first=*/true, /*preserve_last=*/true);
  route.AddStops(town, "A");
  route.AddStop(town.Point("AC", 0.1, 5), {{L"CurbApproach", 3}});
  route.AddStop(town.Point("BD", 0.5, 5), {{L"CurbApproach", 3}});
  route.AddStop(town.Point("AB", 0.1, 5), {{L"CurbApproach", 3}});
  route.AddStops(town, "A");
  ASSERT_OK(route.Solve());
  // Once round the four sides, each of length 1, passes all three stops without turning.
  EXPECT_NEAR(route.Total(), 4, 1e-6);
  // Index 2 is the stop on BD, opposite A. Driven either way round, the loop meets it between the
  // other two, so its position is fixed while theirs are not.
  EXPECT_EQ(route.OfStops(L"Sequence")[2], 3);
  for (const size_t stop : {1, 2, 3}) {
    // Equal sides on arrival and departure show that the stop was passed and not turned at.
    EXPECT_EQ(route.OfStops(L"ArriveCurbApproach")[stop], route.OfStops(L"DepartCurbApproach")[stop]);
  }
}

TEST_P(RouteOnBothPaths, OrdersStopsThatAllowNoUTurnWhenTheyEndTheRoute) {
  const TestNetwork town = Streets(kSquare).NoUTurns().Build();
  for (const bool preserve_first : {false, true}) {
    SCOPED_TRACE(testing::Message() << "preserve first " << preserve_first);
    RouteAnalysis route(town.network(), GetParam());
    route.Reorder(preserve_first, /*preserve_last=*/false);
    route.AddStop(town.Point("AC", 0.1, 5), {{L"CurbApproach", 3}});
    route.AddStop(town.Point("BD", 0.5, 5), {{L"CurbApproach", 3}});
    route.AddStop(town.Point("AB", 0.1, 5), {{L"CurbApproach", 3}});
    route.AddStop(town.Point("CD", 0.5, 5), {{L"CurbApproach", 3}});
    ASSERT_OK(route.Solve());
    // No total is checked here, only that all four stops are served and numbered 1 to 4 without a
    // gap or a repeat.
    EXPECT_EQ(route.OfRoutes(L"StopCount")[0], 4);
    const std::vector<double> sequence = route.OfStops(L"Sequence");
    EXPECT_EQ(std::set(sequence.begin(), sequence.end()), std::set<double>({1, 2, 3, 4}));
  }
}

// The first order puts the stop on the dead end CG between two others, where it cannot be passed; once a side is held,
// the next order starts there, and nothing is cut off.
TEST_P(RouteOnBothPaths, BestSequenceCutsOffOnlyAfterAStopThatItsLastOrderCannotPass) {
  const TestNetwork town = Streets(kBlocksWithADeadEnd).NoUTurns().Build();
  RouteAnalysis route(town.network(), GetParam());
  route.Reorder(/*preserve_first=*/false, /*preserve_last=*/false);
  route.AddStop(town.Point("BE", 0.25, -5), {{L"CurbApproach", 3}});
  route.AddStop(town.Point("AB", 0.75, -5), {{L"CurbApproach", 3}});
  route.AddStop(town.Point("CG", 0.25, -5), {{L"CurbApproach", 3}});
  route.AddStop(town.Point("EF", 0.75, 5), {{L"CurbApproach", 3}});
  ASSERT_OK(route.Solve());
  EXPECT_FALSE(route.partial());
  // Runs CG, EF, BE, AB. From the stop on CG it is 0.25 to C, 1 to F, 0.25 to the stop on EF, 0.75
  // to E, 0.75 to the stop on BE, 0.25 to B and 0.25 to the last stop: 3.5 in all.
  EXPECT_THAT(route.OfStops(L"Sequence"), ElementsAre(3, 4, 1, 2));
  // The cheapest of the 24 orders, each solved as given.
  EXPECT_NEAR(route.Total(), 3.5, 1e-6);
}

// A route that keeps its first and last stop, from A through a stop on the dead end CG and one beyond it on BE, both
// to be passed with no U-turn.
void KeepEndsAndPassTheDeadEnd(RouteAnalysis& route, const TestNetwork& town) {
  // The caller must add the final stop after this call, because the last one added is the one kept
  // last.
  route.Reorder(/*preserve_first=*/true, /*preserve_last=*/true);
  route.AddStops(town, "A");
  route.AddStop(town.Point("CG", 0.5, 5), {{L"CurbApproach", 3}, {L"Name", L"Dead end"}});
  route.AddStop(town.Point("BE", 0.5, 5), {{L"CurbApproach", 3}, {L"Name", L"Beyond"}});
}

// Between the first and the last stop, kept in place, a stop on the dead end CG cannot be passed in any order: the
// route ends there, and the stops after it are unreached, where it would fail for want of a way on.
TEST_P(RouteOnBothPaths, BestSequenceCutsOffAfterAStopThatNoOrderCanPass) {
  const TestNetwork town = Streets(kBlocksWithADeadEnd).NoUTurns().Build();
  RouteAnalysis route(town.network(), GetParam());
  KeepEndsAndPassTheDeadEnd(route, town);
  route.AddStops(town, "D");
  // A route that is cut short still counts as solved; partial() is what tells it from a full one.
  ASSERT_OK(route.Solve());
  EXPECT_TRUE(route.partial());
  EXPECT_THAT(route.OfStops(L"Sequence"), ElementsAre(1, 2, 3, 4));
  // Only A and the stop on the dead end are served, though all four keep a number in the sequence.
  EXPECT_EQ(route.OfRoutes(L"StopCount")[0], 2);
  EXPECT_EQ(route.CountMessages(L"Location \"Beyond\" was unreached."), 1);
  EXPECT_EQ(route.CountMessages(L"Location \"D\" was unreached."), 1);
}

// A stop on the dead end that can be reached but not left is left out of the first order, so the order is not checked
// for stops that it cannot pass: the one on the dead end stays between two others, and the route is left out at the
// leg after it, as one whose stops keep their order would be. No order of all five stops can be solved.
TEST_P(RouteOnBothPaths, BestSequenceThatLeavesOutAStopLeavesOutTheRouteAtADeadEndItCannotPass) {
  const TestNetwork town = Streets(kBlocksWithADeadEnd).NoUTurns().Build();
  RouteAnalysis route(town.network(), GetParam());
  KeepEndsAndPassTheDeadEnd(route, town);
  // Added before D, so that D remains the last stop to be kept.
  route.AddStop(town.Point("CG", 0.75, 5), {{L"CurbApproach", 1}, {L"Name", L"Stuck"}});
  route.AddStops(town, "D");
  EXPECT_EQ(route.Solve(), solver_error::kNoSolution);
  EXPECT_EQ(route.CountMessages(L"No route from location \"Dead end\" to location \"Beyond\"."), 1);
  // Only the stop that was left out is marked. The stops of the failed leg keep status 0, so the
  // message is what names that leg.
  EXPECT_THAT(route.OfStops(L"Status"), ElementsAre(0, 0, 5, 0, 0));
}

TEST_P(RouteOnBothPaths, BestSequenceKnowsTheBarriersAndNumbersTheStopsItLeavesOutLast) {
  const TestNetwork town = Streets(kHighStreet).Build();
  RouteAnalysis route(town.network(), GetParam());
  route.Reorder(/*preserve_first=*/true, /*preserve_last=*/false);
  route.AddStops(town, "AE");
  route.AddStopOffTheMap({{L"Name", L"Lost"}});
  route.AddStops(town, "CBB");
  route.Add(L"Barriers", town.Point("DE"));
  for (const OutputLineType lines : {OutputLineType::kTrueShape, OutputLineType::kStraight}) {
    route->put_OutputLines(lines);
    ASSERT_OK(route.Solve());
    EXPECT_TRUE(route.partial());
    // In loading order A, E, Lost, C, B, B. The four stops served take 1 to 4, with the two at B
    // free to swap, and those left out follow as 5 and 6 in the order they were loaded.
    EXPECT_THAT(route.OfStops(L"Sequence"), ElementsAre(1, 5, 6, 4, testing::AnyOf(2, 3), testing::AnyOf(2, 3)));
    // The two stops left out differ in status: E is on the map but behind the barrier, while Lost
    // has no place on it.
    EXPECT_THAT(route.OfStops(L"Status"), ElementsAre(0, 5, 1, 0, 0, 0));
    EXPECT_EQ(route.CountMessages(L"Location \"E\" was unreached."), 1);
    EXPECT_EQ(town.LettersOn(*route.Line()), "ABC");
  }
}

// A stop left out is numbered on in its own route, whose name is compared whole, blanks included.
TEST_P(RouteOnBothPaths, BestSequenceNumbersAStopItLeavesOutInTheRouteOfItsWholeName) {
  const TestNetwork town = Streets(kHighStreet).Build();
  RouteAnalysis route(town.network(), GetParam());
  route.Reorder(/*preserve_first=*/true, /*preserve_last=*/false);
  route.AddStops(town, "ABC", L"bus");
  route.AddStops(town, "DE", L"bus ");
  route.AddStopOffTheMap({{L"Name", L"Lost"}, {L"RouteName", L"bus "}});
  ASSERT_OK(route.Solve());
  // Lost follows D and E as number 3 of its own route. Had the trailing blank been dropped, all
  // six stops would share one route and could not repeat the numbers 1 to 3.
  EXPECT_THAT(route.OfStops(L"Sequence"), ElementsAre(1, 2, 3, 1, 2, 3));
}

TEST_P(RouteOnBothPaths, AnyMixOfWindowsSidesAndUnreachableStopsGivesAConsistentTour) {
  int solved = 0;
  // Each of the five bits of seed switches one setting, so 32 seeds cover every combination once.
  for (unsigned seed = 0; seed < 32; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.turn_delays = true}));
    RouteAnalysis route(town.network(), GetParam());
    route.KeepLocations();
    route.Reorder(seed & 1, seed & 2);
    route->put_RestrictUTurns(UTurnPolicy::kAtDeadEnds);
    route->put_UseTimeWindows(seed & 4);
    route.StartAt(Clock(8).days);
    // The start time is switched off only when time windows are in use and bit 8 is clear.
    route->put_UseStartTime(seed & 8 || !(seed & 4));
    for (int count = 0; count < 20; ++count) {
      const int32_t stop = route.AddPlace(L"Stops", town, RandomPlace(random, town.map()), {{L"Attr_Minutes", 1.5}});
      // Drawn for each stop, whether used or not, so the settings do not shift the random places
      // that follow.
      const int opens = random() % 120;
      if (seed & 16 && count % 3 == 0) route.Edit(L"Stops", stop, {{L"CurbApproach", 3}});
      if (count % 2 == 0) route.Edit(L"Stops", stop, {{L"TimeWindowStart", Clock(8, opens)}});
      // Every fourth stop is also an even one, so a window that ends also has a start, 20 minutes
      // earlier.
      if (count % 4 == 0) route.Edit(L"Stops", stop, {{L"TimeWindowEnd", Clock(8, opens + 20)}});
    }
    const HRESULT outcome = route.Solve();
    if (outcome == solver_error::kNoSolution || outcome == route_error::kNoValidRoute) continue;
    ASSERT_OK(outcome);
    ++solved;

    const std::vector<double> sequence = route.OfStops(L"Sequence");
    const std::vector<double> departures = route.OfStops(L"DepartTime");
    const std::vector<double> totals = route.OfStops(L"Cumul_Minutes");
    EXPECT_EQ(std::set(sequence.begin(), sequence.end()).size(), sequence.size());
    EXPECT_TRUE(route.partial() || route.OfRoutes(L"StopCount")[0] == 20);
    for (size_t stop = 0; stop < sequence.size(); ++stop) {
      // Stops left out are numbered after those served, so a position beyond StopCount has no
      // times to compare.
      if (sequence[stop] > route.OfRoutes(L"StopCount")[0]) continue;
      // Times are in days, so 1440 turns the difference into minutes. It must match the running
      // total at each stop served.
      EXPECT_NEAR((departures[stop] - route.OfRoutes(L"StartTime")[0]) * 1440, totals[stop], 1e-4);
    }
  }
  // Refusals are skipped above. Without this count the test would pass even if every seed were
  // refused.
  EXPECT_GT(solved, 16);
}

TEST(BestSequence, SkipsARouteWhosePreservedStopsAreCutOff) {
  // Three separate streets, so no two of A, D and F are connected.
  const TestNetwork town = Streets("A---B---C   D---E   F---G").Build();
  struct Case {
    bool first;
    bool last;
    std::wstring warning;
  };
  const Case cases[] = {
      {true, true, L"No route for \"torn\" from first location \"A\" to last location \"F\"."},
      {true, false, L"No route for \"torn\" from first location \"A\" to all other locations."},
      {false, true, L"No route for \"torn\" to last location \"F\" from all other locations."},
      {false, false, L"No route for \"torn\" between all valid stops."},
  };
  for (const Case& c : cases) {
    RouteAnalysis route(town.network());
    route.Reorder(c.first, c.last);
    // A is loaded first and F last, which is why the warnings name them as the ends that are kept.
    route.AddStops(town, "ADF", L"torn");
    route.AddStops(town, "ABC", L"whole");
    ASSERT_OK(route.Solve());
    EXPECT_TRUE(route.partial());
    EXPECT_EQ(route.CountMessages(c.warning), 1) << c.warning;
    // One torn route does not fail the solve: the other is still solved and is the only one
    // written.
    EXPECT_THAT(route.Column<std::wstring>(L"Routes", L"Name"), ElementsAre(L"whole"));
  }
}

TEST(BestSequence, RefusesTuningOutOfRange) {
  const TestNetwork town = Streets(kHighStreet).Build();
  RouteAnalysis route(town.network());
  route.Reorder(/*preserve_first=*/true, /*preserve_last=*/true);
  route.AddStops(town, "ADBE");
  route.Override(L"VrpSimpleTSP3OptNeighborListSize", 0);
  // A neighbor list size of 0 is accepted; the refusals that follow come from the other two
  // settings.
  EXPECT_OK(route.Solve());
  route.Override(L"VrpSimpleTSPIterated3OptThreshold", 1.0);
  EXPECT_EQ(route.Solve(), E_INVALIDARG);
  // Replaces the refused value first, so that the next refusal can only be about the setting
  // changed after it.
  route.Override(L"VrpSimpleTSPIterated3OptThreshold", 2.0);
  route.Override(L"VrpSimpleTSPConstructionAlgo", -5);
  const Outcome refused = OutcomeOf([&] { return route.Solve(); });
  EXPECT_EQ(refused.code, E_INVALIDARG);
  EXPECT_THAT(refused.description, testing::HasSubstr("\"VrpSimpleTSPConstructionAlgo\" is -5; it must be 0 or 1."));
}

}  // namespace
}  // namespace kovu::test
