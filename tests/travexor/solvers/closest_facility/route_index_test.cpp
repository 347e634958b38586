/*
 * Checks that a closest-facility solve through a network's route index gives the same routes as
 * the search without it. The comparing tests solve one analysis twice, first with the index and
 * then with the IgnoreRouteIndex setting on, and hand both answers, read by Routes, to
 * ExpectSameRoutes. Other tests pin down when the index is kept out and what a cancel leaves
 * behind. LogIndexUsage is switched on before the solves, because the tests tell which path ran by
 * counting messages.
 */
#include <random>

#include "platform/framework/settings.h"
#include "tests/support/solving/indexed_streets.h"
#include "tests/support/streets/streets.h"
#include "tests/travexor/solvers/closest_facility/facility_analysis.h"

namespace kovu::test {
namespace {

// One row of CFRoutes reduced to what two solves must agree on. The IDs follow the order in which
// places were added, starting at 1, so the facility added at i == 3 is number 4.
struct FoundRoute {
  int32_t incident;
  int32_t facility;
  int32_t rank;
  double minutes;
  double meters;
};

// Reads Total_Meters, so a test that calls this also accumulates Meters.
std::vector<FoundRoute> Routes(const FacilityAnalysis& cf) {
  std::vector<FoundRoute> routes;
  for (const Ref<Row>& route : cf.Rows(L"CFRoutes")) {
    routes.push_back({route->Value(L"IncidentID").ToInt32(), route->Value(L"FacilityID").ToInt32(),
                      route->Value(L"FacilityRank").ToInt32(), route->Value(L"Total_Minutes").ToDouble(),
                      route->Value(L"Total_Meters").ToDouble()});
  }
  // Puts the routes in an order that does not depend on how the rows were written, so that
  // ExpectSameRoutes can pair them by position.
  std::ranges::sort(routes, {}, [](const FoundRoute& r) { return std::pair(r.incident, r.rank); });
  return routes;
}

void ExpectSameRoutes(const std::vector<FoundRoute>& found, const std::vector<FoundRoute>& expected) {
  // Guards the indexing below: with unequal sizes the helper returns here. It returns only from
  // the helper, and the calling test goes on.
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "incident " << expected[i].incident << " rank " << expected[i].rank);
    EXPECT_EQ(found[i].incident, expected[i].incident);
    EXPECT_EQ(found[i].facility, expected[i].facility);
    // The tolerance is relative with an absolute floor: a route of 0 minutes may differ by
    // 0.00001, one of 99 minutes by 0.001. The 1 keeps a route of no length from demanding exact
    // equality.
    EXPECT_NEAR(found[i].minutes, expected[i].minutes, 1e-5 * (1 + expected[i].minutes));
    EXPECT_NEAR(found[i].meters, expected[i].meters, 1e-4 * (1 + expected[i].meters));
  }
}

// The four seeds cover four U-turn policies, and even seeds travel to the facility while odd ones
// travel from it.
TEST(ClassicClosestFacility, ThroughTheRouteIndexEqualsTheClassicSearch) {
  const ScopedSetting log(kRouteIndexKey, L"LogIndexUsage", 1);
  size_t compared = 0;
  for (unsigned seed = 0; seed < 4; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(700 + seed);
    const TemporaryFolder folder;
    const TestNetwork town = IndexedRandomTown(folder, random, static_cast<UTurnPolicy>(seed % 4));
    FacilityAnalysis cf(town.network(), SolvePath::kClassic);
    cf.UseTravelMode(L"Driving Time");
    cf.Accumulate({L"Meters"});
    cf.Override(L"ReturnPerformanceMetrics", 1);
    Check(cf->put_TravelDirection(seed % 2 == 0 ? TravelDirection::kToFacility : TravelDirection::kFromFacility));
    // The incidents ask for 1, 2, 3, 1 and 2 facilities, at most 9 routes for a seed.
    for (int i = 0; i < 5; ++i) {
      // The last incident finds no facility of even number, whose metres with its own add up beyond the largest
      // number.
      cf.AddPlace(L"Incidents", town, RandomPlace(random, town.map()),
                  {{L"TargetFacilityCount", 1 + i % 3},
                   {L"Attr_Minutes", i == 2 ? 0.5 : 0.0},
                   {L"Attr_Meters", i == 4 ? 1e308 : 0.0}});
    }
    // Facilities 2, 4 and 6 carry 1e308 metres. Added to the 1e308 of incident 5 that makes 2e308,
    // more than a double can hold, while any other incident can still reach them.
    for (int i = 0; i < 6; ++i) {
      cf.AddPlace(L"Facilities", town, RandomPlace(random, town.map()),
                  {{L"Attr_Minutes", 0.4 * i},
                   {L"Attr_Meters", i % 2 == 1 ? 1e308 : 0.0},
                   {L"Cutoff_Minutes", i == 3 ? Variant(2.0) : Variant::Null()}});
    }
    // Barriers of this type leave the index in use, as the message count after the solve requires.
    for (int i = 0; i < 3; ++i) {
      cf.AddPlace(L"Barriers", town, RandomPlace(random, town.map()), {{L"BarrierType", 0}});
    }
    // The result is kept instead of being required to be S_OK, since random places and barriers
    // may leave an incident without a route. The second solve has to return the same value.
    const HRESULT indexed_result = cf.Solve();
    ASSERT_EQ(cf.CountMessages(kRouteIndexUsed), 1);
    // Every route is the index's: none was searched without it.
    EXPECT_EQ(cf.CountMessages(L"The route index could not answer a route"), 0);
    const std::vector<FoundRoute> indexed = Routes(cf);
    // Only facilities 1, 3 and 5 add no metres of their own, so incident 5 may be matched with no
    // others.
    for (const FoundRoute& route : indexed) {
      if (route.incident == 5) {
        EXPECT_EQ(route.facility % 2, 1);
      }
    }
    if (indexed_result == S_OK) {
      EXPECT_GT(cf.Metric(L"RouteIndexSearches"), 0);
    }

    // Lives until the end of this pass of the loop, so the next seed solves through the index
    // again.
    const ScopedSetting ignore(kRouteIndexKey, L"IgnoreRouteIndex", 1);
    EXPECT_EQ(cf.Solve(), indexed_result);
    EXPECT_EQ(cf.CountMessages(L"Route Index was available but is disabled for this analysis."), 1);
    // The metric reads -1 when the index was ignored, which tells that run apart from one that
    // used the index.
    EXPECT_EQ(cf.Metric(L"RouteIndexSearches"), -1);
    ExpectSameRoutes(indexed, Routes(cf));
    compared += indexed.size();
  }
  // At most 4 times 9, or 36, routes can be compared. The lower bound keeps the test from passing
  // on solves that found next to nothing.
  EXPECT_GT(compared, 20U);
}

// Solves one analysis three times, changing one condition between solves, so that a change in the
// messages can be put down to that condition.
TEST(ClassicClosestFacility, KeepsOutTheRouteIndexForAnEndTimeOrABarrierThatAddsCost) {
  const ScopedSetting log(kRouteIndexKey, L"LogIndexUsage", 1);
  std::mt19937 random(9);
  const TemporaryFolder folder;
  const TestNetwork town = IndexedRandomTown(folder, random, UTurnPolicy::kAlways);
  FacilityAnalysis cf(town.network(), SolvePath::kClassic);
  cf.UseTravelMode(L"Driving Time");
  cf.AddPlace(L"Incidents", town, RandomPlace(random, town.map()));
  cf.AddPlace(L"Facilities", town, RandomPlace(random, town.map()));
  Check(cf->put_TimeOfDay(Date(7, 1, 8)));
  Check(cf->put_TimeOfDayUsage(TimeOfDayUsage::kEndTime));
  cf.Solve();
  EXPECT_EQ(cf.CountMessages(L"A start or end time is not supported when the time attribute on your travel mode uses "
                             L"traffic."),
            1);
  EXPECT_EQ(cf.CountMessages(kRouteIndexNotUsed), 1);

  // The time of day itself stays set. Only its use as a start time changes, and that is enough to
  // let the index back in.
  Check(cf->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
  cf.Solve();
  EXPECT_EQ(cf.CountMessages(kRouteIndexUsed), 1);

  cf.AddPlace(L"Barriers", town, RandomPlace(random, town.map()), {{L"BarrierType", 2}, {L"Attr_Minutes", 1.0}});
  cf.Solve();
  EXPECT_EQ(cf.CountMessages(kRouteIndexScaledBarriers), 1);
  // The first solve gave this message too, yet the count is 1 again: messages are counted for the
  // latest solve alone.
  EXPECT_EQ(cf.CountMessages(kRouteIndexNotUsed), 1);
}

TEST(ClassicClosestFacility, SearchesWithoutTheRouteIndexWhereItsRoutesCannotBeUnpackedAndSaysSo) {
  const ScopedSetting log(kRouteIndexKey, L"LogIndexUsage", 1);
  const TemporaryFolder folder;
  std::mt19937 random(14);
  const TestNetwork town = IndexedRandomTown(folder, random, UTurnPolicy::kAlways);
  // Changes the network before the solve. The index is still found and used, but some routes it
  // finds cannot be unpacked and have to be searched again without it.
  HideShortcutMiddles(*town.network());

  FacilityAnalysis cf(town.network(), SolvePath::kClassic);
  cf.UseTravelMode(L"Driving Time");
  cf.Accumulate({L"Meters"});
  // On streets, where the searches start without the arcs onto lower edges.
  const auto on_a_street = [&] { return RandomPlaceOnAStreet(random, town.map()); };
  for (int i = 0; i < 3; ++i) cf.AddPlace(L"Incidents", town, on_a_street(), {{L"TargetFacilityCount", 2}});
  for (int i = 0; i < 4; ++i) cf.AddPlace(L"Facilities", town, on_a_street());
  const HRESULT indexed_result = cf.Solve();
  ASSERT_EQ(cf.CountMessages(kRouteIndexUsed), 1);
  // The index was used and fell back at least once in the same solve, so the comparison below
  // covers routes from the fallback.
  EXPECT_GT(cf.CountMessages(kRouteIndexGapFallBack), 0);
  const std::vector<FoundRoute> indexed = Routes(cf);
  // Three incidents asking for 2 facilities can give 6 routes at most, and at least 4 must be
  // there for the comparison to mean something.
  EXPECT_GT(indexed.size(), 3U);

  const ScopedSetting ignore(kRouteIndexKey, L"IgnoreRouteIndex", 1);
  EXPECT_EQ(cf.Solve(), indexed_result);
  ExpectSameRoutes(indexed, Routes(cf));
}

// The time of day is weighed before any index is looked for: an end time is the reason told, also on a network
// without an index.
TEST(ClassicClosestFacility, SaysThatAnEndTimeKeepsOutTheRouteIndexBeforeLookingForOne) {
  const ScopedSetting log(kRouteIndexKey, L"LogIndexUsage", 1);
  const TemporaryFolder folder;
  // No travel mode is named for indexing here, unlike in the towns below, so the network has no
  // route index.
  const TestNetwork town = Streets("A---B---C").Build(CreateWorkspace(PathText(folder.path() / "city.lms")));
  FacilityAnalysis cf(town.network(), SolvePath::kClassic);
  cf.UseTravelMode(L"Driving Time");
  cf.Add(L"Incidents", town.Point("AB"));
  cf.Add(L"Facilities", town.Point("BC"));
  Check(cf->put_TimeOfDay(Date(7, 1, 8)));
  Check(cf->put_TimeOfDayUsage(TimeOfDayUsage::kEndTime));
  ASSERT_OK(cf.Solve());
  EXPECT_EQ(cf.CountMessages(L"A start or end time is not supported when the time attribute on your travel mode uses "
                             L"traffic."),
            1);
  EXPECT_EQ(cf.CountMessages(L"This network does not have any route index files."), 0);
  EXPECT_EQ(cf.CountMessages(kRouteIndexNotUsed), 1);

  Check(cf->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
  ASSERT_OK(cf.Solve());
  EXPECT_EQ(cf.CountMessages(L"This network does not have any route index files."), 1);
  EXPECT_EQ(cf.CountMessages(L"A start or end time is not supported"), 0);
}

// Places incidents and facilities on the same street and on the same junction, where a route has
// little or no network between its ends, and tries this with and without U-turns in both
// directions.
TEST(ClassicClosestFacility, ThroughTheRouteIndexMeetsOnTheEdgesAndJunctionsOfItsLocations) {
  const ScopedSetting log(kRouteIndexKey, L"LogIndexUsage", 1);
  for (const UTurnPolicy u_turns : {UTurnPolicy::kAlways, UTurnPolicy::kNever}) {
    const TemporaryFolder folder;
    const TestNetwork town = Streets(R"(
        A---B---C
        |       |
        D-------E)")
                                 .Adapt([&](NetworkSchema& schema, Workspace&) {
                                   schema.indexed_travel_modes = {L"Driving Time"};
                                   // Set in the schema before Build, so the index is built for the
                                   // same U-turn policy that the solve uses.
                                   for (TravelModeSettings& mode : schema.travel_modes) mode.u_turns = u_turns;
                                 })
                                 .Build(CreateWorkspace(PathText(folder.path() / "city.lms")));
    for (const TravelDirection direction : {TravelDirection::kToFacility, TravelDirection::kFromFacility}) {
      SCOPED_TRACE(testing::Message() << "u-turns " << static_cast<int>(u_turns) << ", direction "
                                      << static_cast<int>(direction));
      FacilityAnalysis cf(town.network(), SolvePath::kClassic);
      cf.UseTravelMode(L"Driving Time");
      cf.Accumulate({L"Meters"});
      cf.Override(L"ReturnPerformanceMetrics", 1);
      Check(cf->put_TravelDirection(direction));
      // More than the 5 facilities, so none is left out by the count: 2 incidents give the 10
      // routes expected below.
      Check(cf->put_DefaultTargetFacilityCount(9));
      cf.Add(L"Incidents", town.Point("AB", 0.4, 5));
      cf.Add(L"Incidents", town.Point('B'));
      // One facility on either side of the incident at 0.4 of the same street, so one lies ahead
      // and one behind whichever way it is travelled.
      for (const double along : {0.1, 0.7}) cf.Add(L"Facilities", town.Point("AB", along, 5));
      cf.Add(L"Facilities", town.Point('B'));
      cf.Add(L"Facilities", town.Point("BC", 0.5, -5));
      cf.Add(L"Facilities", town.Point('E'));
      ASSERT_OK(cf.Solve());
      ASSERT_EQ(cf.CountMessages(kRouteIndexUsed), 1);
      EXPECT_GT(cf.Metric(L"RouteIndexSearches"), 0);
      EXPECT_EQ(cf.CountMessages(L"The route index could not answer a route"), 0);
      const std::vector<FoundRoute> indexed = Routes(cf);
      EXPECT_EQ(indexed.size(), 10U);

      const ScopedSetting ignore(kRouteIndexKey, L"IgnoreRouteIndex", 1);
      ASSERT_OK(cf.Solve());
      ExpectSameRoutes(indexed, Routes(cf));
    }
  }
}

// Through the route index too, a cancel at any poll leaves the routes, the incidents, the facilities and the result
// as they were, emptied of the earlier answer or whole. With straight lines, a cancel given once the routes are being
// written, all searched, reaches no poll and leaves the whole answer.
TEST(ClassicClosestFacility, CancelledAtAnyPollThroughTheRouteIndexWritesTheWholeAnswerOrNone) {
  const ScopedSetting log(kRouteIndexKey, L"LogIndexUsage", 1);
  const TemporaryFolder folder;
  const TestNetwork town =
      Streets(R"(
        A---B---C
        |       |
        D-------E)")
          .Adapt([](NetworkSchema& schema, Workspace&) { schema.indexed_travel_modes = {L"Driving Time"}; })
          .Build(CreateWorkspace(PathText(folder.path() / "city.lms")));
  FacilityAnalysis cf(town.network(), SolvePath::kClassic);
  cf.UseTravelMode(L"Driving Time");
  Check(cf->put_DefaultTargetFacilityCount(2));
  Check(cf->put_OutputLines(OutputLineType::kTrueShape));
  // A std::string, because looping over the bare literal would also visit its terminating zero as
  // a letter.
  for (const char letter : std::string("AD")) cf.AddPlace(L"Incidents", town, town.At(letter));
  for (const char letter : std::string("CE")) cf.AddPlace(L"Facilities", town, town.At(letter));
  const std::vector<std::wstring> classes{L"CFRoutes", L"Incidents", L"Facilities"};
  // Taken before the first solve, as the picture of an emptied answer that the later cancels are
  // compared with.
  const auto none = cf.StatesOf(classes);
  EXPECT_GT(cf.ExpectEachCancelBeforeOrWhole(classes).before, 4);
  ASSERT_EQ(cf.CountMessages(kRouteIndexUsed), 1);
  EXPECT_EQ(cf.Rows(L"CFRoutes").size(), 4u);
  // Asking for 1 facility instead of 2 makes the new answer, 2 routes, differ from the 4 still
  // stored, so old, emptied and whole states can be told apart.
  Check(cf->put_DefaultTargetFacilityCount(1));
  EXPECT_GT(cf.ExpectEachCancelBeforeOrWhole(classes, &none).cleared, 0);
  ASSERT_EQ(cf.CountMessages(kRouteIndexUsed), 1);
  EXPECT_EQ(cf.Rows(L"CFRoutes").size(), 2u);

  Check(cf->put_OutputLines(OutputLineType::kStraight));
  Check(cf->put_DefaultTargetFacilityCount(2));
  ASSERT_OK(cf.Solve());
  const auto answer = cf.StatesOf(classes);
  // Solving for 1 facility replaces the stored answer with a smaller one. Without this step, a
  // late cancel that wrongly kept the earlier rows would look just like the whole answer.
  Check(cf->put_DefaultTargetFacilityCount(1));
  ASSERT_OK(cf.Solve());
  Check(cf->put_DefaultTargetFacilityCount(2));
  cf.ExpectACancelTooLateToHeed(
      classes, answer, [](const StepProgressor::State& state) { return state.message.starts_with(L"Writing"); });
  EXPECT_EQ(cf.CountMessages(kRouteIndexUsed), 1);
}

}  // namespace
}  // namespace kovu::test
