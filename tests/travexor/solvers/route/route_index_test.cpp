/*
 * Solves the same stops on the classic path with the route index allowed and then disallowed, and
 * expects equal totals, so the plain search serves as the reference for the index. Other tests
 * change one setting at a time and count solver messages to see whether the index was used and
 * which reason was given for leaving it out. The random towns come from fixed seeds, so a failure
 * can be repeated. Since one analysis is solved several times, each step builds on the settings
 * and rows left by the step before.
 */
#include <random>

#include "platform/framework/settings.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/solving/indexed_streets.h"
#include "tests/travexor/solvers/route/route_analysis.h"
#include "travexor/solvers/framework/errors.h"

namespace kovu::test {
namespace {

/// Route totals by name; the meters are summed over the route's own path, so they also show that the path holds.
std::map<std::wstring, std::pair<double, double>> Totals(const RouteAnalysis& routes) {
  // Keyed by name, so the order of the rows does not matter. Two routes of one name would leave
  // only the later one's totals.
  std::map<std::wstring, std::pair<double, double>> totals;
  for (const Ref<Row>& route : routes.Rows(L"Routes")) {
    totals[route->Value(L"Name").ToString()] = {route->Value(L"Total_Minutes").ToDouble(),
                                                route->Value(L"Total_Meters").ToDouble()};
  }
  return totals;
}

// The tolerance grows with the total, and the added 1 keeps it above zero for a total of 0. For 10
// minutes it is 1e-5 * 11 = 0.00011, and for 1000 meters 1e-4 * 1001 = 0.1001.
void ExpectSameTotals(const std::map<std::wstring, std::pair<double, double>>& found,
                      const std::map<std::wstring, std::pair<double, double>>& expected) {
  // With equal sizes, finding every expected name also proves that there is no extra one.
  ASSERT_EQ(found.size(), expected.size());
  for (const auto& [name, total] : expected) {
    // Must stop here on a missing name, since at() below would throw.
    ASSERT_TRUE(found.contains(name)) << ToUtf8(name);
    EXPECT_NEAR(found.at(name).first, total.first, 1e-5 * (1 + total.first)) << ToUtf8(name);
    EXPECT_NEAR(found.at(name).second, total.second, 1e-4 * (1 + total.second)) << ToUtf8(name);
  }
}

TEST(ClassicRoute, ThroughTheRouteIndexEqualsTheClassicSearchWithRestrictionBarriers) {
  const ScopedSetting log(kRouteIndexKey, L"LogIndexUsage", 1);
  size_t compared = 0;
  for (unsigned seed = 0; seed < 4; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(500 + seed);
    const TemporaryFolder folder;
    // The four seeds cast to the values 0 to 3, so each town is indexed with a different U-turn
    // policy.
    const TestNetwork town = IndexedRandomTown(folder, random, static_cast<UTurnPolicy>(seed % 4));
    RouteAnalysis routes(town.network(), SolvePath::kClassic);
    routes.UseTravelMode(L"Driving Time");
    routes.Accumulate({L"Meters"});
    routes.Override(L"ReturnPerformanceMetrics", 1);
    // Random places may include stops that cannot be used, and one of those should not fail the
    // whole solve.
    Check(routes->put_IgnoreInvalidLocations(true));
    // Five routes of three stops give up to two legs each, so a route's total also depends on how
    // its legs join at the middle stop.
    for (int route = 0; route < 5; ++route) {
      for (int stop = 0; stop < 3; ++stop) {
        routes.AddPlace(L"Stops", town, RandomPlace(random, town.map()), {{L"RouteName", std::to_wstring(route)}});
      }
    }
    // Type 0 only restricts, so the index is still expected to serve the solve. The scaling
    // barrier further down is the contrast.
    for (int i = 0; i < 3; ++i) {
      routes.AddPlace(L"Barriers", town, RandomPlace(random, town.map()), {{L"BarrierType", 0}});
    }
    // Kept instead of asserted to be S_OK, because barriers may cut a route off. What matters is
    // that the solve without the index returns the same result.
    const HRESULT indexed_result = routes.Solve();
    ASSERT_EQ(routes.CountMessages(kRouteIndexUsed), 1);
    // Every leg is the index's: none was searched without it.
    EXPECT_EQ(routes.CountMessages(L"The route index could not answer a route"), 0);
    const auto indexed = Totals(routes);
    if (indexed_result == S_OK) {
      EXPECT_GT(routes.Metric(L"RouteIndexSearches"), 0);
    }

    // Stops, barriers and travel mode stay as they are, so a difference in the totals can come
    // only from the choice of search.
    Check(routes->put_AllowRouteIndex(false));
    EXPECT_EQ(routes.Solve(), indexed_result);
    ExpectSameTotals(indexed, Totals(routes));
    // Up to 5 routes for each of 4 seeds, so 20 at most. The check after the loop asks for more
    // than 10, as two empty sets of totals would also compare equal.
    compared += indexed.size();

    // A barrier that scales costs keeps the index out, and the solve says so.
    Check(routes->put_AllowRouteIndex(true));
    // Added last because it stays in the table, where it would keep the index out of the
    // comparison above. Only the messages of this solve are checked, not its result.
    routes.AddPlace(L"Barriers", town, RandomPlace(random, town.map()), {{L"BarrierType", 2}, {L"Attr_Minutes", 2.0}});
    routes.Solve();
    EXPECT_EQ(routes.CountMessages(kRouteIndexScaledBarriers), 1);
    EXPECT_EQ(routes.CountMessages(kRouteIndexNotUsed), 1);
  }
  EXPECT_GT(compared, 10U);
}

TEST(ClassicRoute, SearchesALegWithoutTheRouteIndexWhereItsPathCannotBeUnpackedAndSaysSo) {
  const ScopedSetting log(kRouteIndexKey, L"LogIndexUsage", 1);
  const TemporaryFolder folder;
  std::mt19937 random(11);
  const TestNetwork town = IndexedRandomTown(folder, random, UTurnPolicy::kAlways);
  // Has to come before the solve. The index can still be searched, but some of the paths it finds
  // can no longer be unpacked into streets.
  HideShortcutMiddles(*town.network());

  RouteAnalysis routes(town.network(), SolvePath::kClassic);
  routes.UseTravelMode(L"Driving Time");
  routes.Accumulate({L"Meters"});
  routes.Override(L"ReturnPerformanceMetrics", 1);
  // Two stops make a single leg, so a leg that falls back to the plain search decides the whole
  // total of its route.
  for (int route = 0; route < 4; ++route) {
    for (int stop = 0; stop < 2; ++stop) {
      // On streets, where the searches start without the arcs onto lower edges.
      routes.AddPlace(L"Stops", town, RandomPlaceOnAStreet(random, town.map()),
                      {{L"RouteName", std::to_wstring(route)}});
    }
  }
  const HRESULT indexed_result = routes.Solve();
  // The solve still counts as using the index, although some of its legs fall back.
  ASSERT_EQ(routes.CountMessages(kRouteIndexUsed), 1);
  EXPECT_GT(routes.CountMessages(kRouteIndexGapFallBack), 0);
  const auto indexed = Totals(routes);

  Check(routes->put_AllowRouteIndex(false));
  EXPECT_EQ(routes.Solve(), indexed_result);
  ExpectSameTotals(indexed, Totals(routes));
  // Equal totals alone would also hold if both solves lost the same route.
  EXPECT_EQ(indexed.size(), 4U);
}

// A "LogIndexUsage" below 0 still has the solve tell whether it used the index, and of barriers that kept it out, but
// not the check's reasons, which only a value of 1 or more asks for.
TEST(ClassicRoute, SaysWhetherItUsedTheRouteIndexWithANegativeLogIndexUsage) {
  const ScopedSetting log(kRouteIndexKey, L"LogIndexUsage", -1);
  const TemporaryFolder folder;
  std::mt19937 random(12);
  const TestNetwork town = IndexedRandomTown(folder, random, UTurnPolicy::kAlways);
  RouteAnalysis routes(town.network(), SolvePath::kClassic);
  routes.UseTravelMode(L"Driving Time");
  routes.AddPlace(L"Stops", town, RandomPlace(random, town.map()));
  routes.AddPlace(L"Stops", town, RandomPlace(random, town.map()));
  routes.Solve();
  EXPECT_EQ(routes.CountMessages(kRouteIndexUsed), 1);

  // The indexed mode runs on minutes, so this setting no longer matches it. The solve must say
  // that the index was not used, but with a value of -1 it must not give the mismatch as the
  // reason.
  Check(routes->put_ImpedanceAttributeName(L"Meters"));
  routes.Solve();
  EXPECT_EQ(routes.CountMessages(kRouteIndexNotUsed), 1);
  EXPECT_EQ(routes.CountMessages(L"There is no indexed travel mode matching the current travel mode"), 0);

  // Back to the matching impedance, so that the scaling barrier is the only thing left to keep the
  // index out.
  Check(routes->put_ImpedanceAttributeName(L"Minutes"));
  routes.AddPlace(L"Barriers", town, RandomPlace(random, town.map()), {{L"BarrierType", 2}, {L"Attr_Minutes", 2.0}});
  routes.Solve();
  EXPECT_EQ(routes.CountMessages(kRouteIndexScaledBarriers), 1);
  EXPECT_EQ(routes.CountMessages(kRouteIndexNotUsed), 1);
}

// Time windows, then a start time, on a route that accumulates a traffic time: each keeps the index out, and is the
// reason told, before the check would find that the indexed mode does not accumulate that time.
TEST(ClassicRoute, SaysThatTimeWindowsOrAStartTimeOnTrafficKeepOutTheRouteIndex) {
  const ScopedSetting log(kRouteIndexKey, L"LogIndexUsage", 1);
  const TemporaryFolder folder;
  std::mt19937 random(13);
  const TestNetwork town =
      IndexedStreets(RandomStreetMap(random, {.traffic = true, .most_turn_edges = 2}), folder, UTurnPolicy::kAlways);
  RouteAnalysis routes(town.network(), SolvePath::kClassic);
  routes.UseTravelMode(L"Driving Time");
  routes.Accumulate({L"TravelTime"});
  routes.AddPlace(L"Stops", town, RandomPlace(random, town.map()));
  routes.AddPlace(L"Stops", town, RandomPlace(random, town.map()));
  // Tells how far the check got: it must be absent while time windows or a start time rule the
  // index out earlier, and appear once neither does.
  const std::wstring mismatch = L"There is no indexed travel mode matching the current travel mode";
  Check(routes->put_UseTimeWindows(true));
  routes.Solve();
  EXPECT_EQ(
      routes.CountMessages(L"Time windows are not supported when the time attribute on your travel mode uses traffic."),
      1);
  EXPECT_EQ(routes.CountMessages(mismatch), 0);
  EXPECT_EQ(routes.CountMessages(kRouteIndexNotUsed), 1);

  // Windows go off before the start time goes on, so each message has a single cause.
  Check(routes->put_UseTimeWindows(false));
  Check(routes->put_UseStartTime(true));
  routes.Solve();
  EXPECT_EQ(routes.CountMessages(L"A start or end time is not supported when the time attribute on your travel mode "
                                 L"uses traffic."),
            1);
  EXPECT_EQ(routes.CountMessages(mismatch), 0);
  EXPECT_EQ(routes.CountMessages(kRouteIndexNotUsed), 1);

  // With neither time setting left, the check goes on to compare travel modes and finds that
  // TravelTime is not accumulated by the indexed one.
  Check(routes->put_UseStartTime(false));
  routes.Solve();
  EXPECT_EQ(routes.CountMessages(mismatch), 1);
  EXPECT_EQ(routes.CountMessages(L"is not supported when the time attribute"), 0);
  EXPECT_EQ(routes.CountMessages(kRouteIndexNotUsed), 1);
}

TEST(ClassicRoute, IgnoresTheRouteIndexWhenToldAndSaysSo) {
  const TemporaryFolder folder;
  std::mt19937 random(7);
  const TestNetwork town = IndexedRandomTown(folder, random, UTurnPolicy::kAlways);
  RouteAnalysis routes(town.network(), SolvePath::kClassic);
  routes.UseTravelMode(L"Driving Time");
  routes.Override(L"ReturnPerformanceMetrics", 1);
  routes.AddPlace(L"Stops", town, RandomPlace(random, town.map()));
  routes.AddPlace(L"Stops", town, RandomPlace(random, town.map()));
  // Lasts to the end of the test, so it covers the solve. The message is expected although this
  // test does not set "LogIndexUsage".
  const ScopedSetting ignore(kRouteIndexKey, L"IgnoreRouteIndex", 1);
  routes.Solve();
  EXPECT_EQ(routes.CountMessages(L"Route Index was available but is disabled for this analysis."), 1);
  // The metric reads -1, not 0, when the solve leaves the index aside.
  EXPECT_EQ(routes.Metric(L"RouteIndexSearches"), -1);
}

TEST(ClassicRoute, ChecksTheRouteIndexOfTheNetworkOfItsLatestSolve) {
  const TemporaryFolder folder;
  std::mt19937 random(8);
  const TestNetwork town = IndexedRandomTown(folder, random, UTurnPolicy::kAlways);
  RouteAnalysis routes(town.network(), SolvePath::kClassic);
  routes.UseTravelMode(L"Driving Time");
  // No solve has run yet, so there is no network whose index could be checked.
  EXPECT_EQ(routes->RunRouteIndexCheck(), solver_error::kNotBound);
  routes.AddPlace(L"Stops", town, RandomPlace(random, town.map()));
  routes.AddPlace(L"Stops", town, RandomPlace(random, town.map()));
  routes.Solve();
  EXPECT_EQ(routes->RunRouteIndexCheck(), S_OK);
  // No solve follows this change: the check takes the solver's present settings, but the network
  // of the solve before.
  Check(routes->put_ImpedanceAttributeName(L"Meters"));
  EXPECT_EQ(routes->RunRouteIndexCheck(), solver_error::kRouteIndexNotUsed);
}

TEST(ClassicRoute, ThroughTheRouteIndexOfRealStreetsHasTheKnownCosts) {
  SKIP_WITHOUT_TEST_DATA();
  const ScopedSetting log(kRouteIndexKey, L"LogIndexUsage", 1);
  const IndexedLiechtenstein town;
  const std::vector<RealPlace>& places = town.places;
  RouteAnalysis routes(town.streets.network(), SolvePath::kClassic);
  routes.UseTravelMode(L"Driving Time");
  routes.Accumulate({L"Meters"});
  routes.Override(L"ReturnPerformanceMetrics", 1);
  std::map<std::wstring, double> expected;
  // Each route leads from one place to the next, so 30 places give 29 routes. Writing i + 1 on the
  // left keeps the bound from wrapping around when there are no places.
  for (size_t i = 0; i + 1 < std::min<size_t>(places.size(), 30); ++i) {
    const std::wstring& name = places[i].name;
    // A route bears the name of its starting place, which is also its key in the expected costs.
    // Two places of one name would put their four stops into one route.
    routes.AddStop(places[i].point, {{L"RouteName", name}});
    routes.AddStop(places[i + 1].point, {{L"RouteName", name}});
    // A pair without a known cost gets no entry, so a route found for it makes the sizes differ
    // below.
    if (const auto cost = town.known.Between(L"Driving Time", name, places[i + 1].name)) expected[name] = *cost;
  }
  ASSERT_OK(routes.Solve());
  ASSERT_EQ(routes.CountMessages(kRouteIndexUsed), 1);
  EXPECT_GT(routes.Metric(L"RouteIndexSearches"), 0);
  EXPECT_EQ(routes.CountMessages(L"The route index could not answer a route"), 0);
  const auto indexed_totals = Totals(routes);
  ASSERT_EQ(indexed_totals.size(), expected.size());
  for (const auto& [name, cost] : expected) {
    EXPECT_NEAR(indexed_totals.at(name).first, cost, KnownCosts::Tolerance(cost)) << ToUtf8(name);
  }

  // The known costs cover only the minutes. The plain search also gives meters to compare with.
  Check(routes->put_AllowRouteIndex(false));
  ASSERT_OK(routes.Solve());
  ExpectSameTotals(indexed_totals, Totals(routes));
}

}  // namespace
}  // namespace kovu::test
