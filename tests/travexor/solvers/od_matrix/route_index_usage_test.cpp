/*
 * Solves classic origin-destination matrices over networks with an indexed travel mode, and checks
 * that a fitting route index is used, that an unusable one is explained in a message, and that the
 * costs agree with a search without it. A test builds its town, turns on the logging of index use,
 * solves, then reads the messages and the RouteIndexSearches metric, which is above 0 after a
 * search through the index and -1 without one. Several tests then disallow the index on the same
 * analysis and solve again to compare the costs. Options set on an analysis carry over to its next
 * solve, while message counts cover the latest solve alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <latch>
#include <random>
#include <thread>

#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/network/network_dataset.h"
#include "platform/network/route_index/location.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/solving/indexed_streets.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/streets.h"
#include "tests/travexor/solvers/od_matrix/matrix_analysis.h"

namespace kovu::test {
namespace {

/// A---B---C with Driving Time indexed, and a classic matrix from A to C that logs its use of the index and returns its
/// figures.
struct IndexedMatrix {
  IndexedMatrix() {
    analysis.Override(L"ReturnPerformanceMetrics", 1);
    analysis.AddPlace(L"Origins", town, town.At('A'));
    analysis.AddPlace(L"Destinations", town, town.At('C'));
  }

  // The order of the members matters: the town is built inside the folder and the analysis takes
  // the town's network, and destruction runs in reverse, so the analysis and the network go before
  // the folder that holds their files.
  const TemporaryFolder folder;
  const TestNetwork town =
      Streets(R"(
      A---B---C)")
          .Adapt([](NetworkSchema& schema, Workspace&) { schema.indexed_travel_modes = {L"Driving Time"}; })
          .Build(CreateWorkspace(PathText(folder.path() / "city.lms")));
  const ScopedSetting log{kRouteIndexKey, L"LogIndexUsage", 1};
  MatrixAnalysis analysis{town.network(), SolvePath::kClassic};
};

TEST(ClassicMatrix, SaysWhyItSearchesWithoutTheRouteIndexAndUsesOneThatFits) {
  IndexedMatrix matrix;
  MatrixAnalysis& analysis = matrix.analysis;

  // Impedance by meters is the one mismatch with the indexed mode, which goes by minutes, so the
  // message must list exactly this difference.
  Check(analysis.settings()->put_ImpedanceAttributeName(L"Meters"));
  ASSERT_EQ(analysis.Solve(), S_OK);
  EXPECT_EQ(analysis.CountMessages(L"There is no indexed travel mode matching the current travel mode, mismatches "
                                   L"include the following: "),
            1);
  EXPECT_EQ(analysis.CountMessages(L"    Your Impedance Attribute is \"Meters\" instead of \"Minutes\"."), 1);
  EXPECT_EQ(analysis.CountMessages(kRouteIndexNotUsed), 1);
  EXPECT_EQ(analysis.Metric(L"RouteIndexSearches"), -1);
  // Falling back is no failure: the line from A to C is still found.
  EXPECT_EQ(analysis.LineCosts(L"Meters").size(), 1U);

  // Putting the impedance right is enough for the same analysis to take up the index on its next
  // solve.
  Check(analysis.settings()->put_ImpedanceAttributeName(L"Minutes"));
  ASSERT_EQ(analysis.Solve(), S_OK);
  EXPECT_EQ(analysis.CountMessages(kRouteIndexUsed), 1);
  EXPECT_GT(analysis.Metric(L"RouteIndexSearches"), 0);
  const MatrixAnalysis::Costs indexed = analysis.LineCosts();

  Check(analysis->put_AllowRouteIndex(false));
  ASSERT_EQ(analysis.Solve(), S_OK);
  EXPECT_EQ(analysis.Metric(L"RouteIndexSearches"), -1);
  ExpectSameCosts(indexed, analysis.LineCosts());

  Check(analysis->put_AllowRouteIndex(true));
  // The solver allows the index again by now, so this setting alone keeps it out. It is declared
  // this late because it holds to the end of the test and would spoil the solves above.
  const ScopedSetting ignore(kRouteIndexKey, L"IgnoreRouteIndex", 1);
  ASSERT_EQ(analysis.Solve(), S_OK);
  EXPECT_EQ(analysis.CountMessages(L"Route Index was available but is disabled for this analysis."), 1);
  EXPECT_EQ(analysis.Metric(L"RouteIndexSearches"), -1);
}

// A process that runs on, as a server or a script does, searches through the index of each build of its network.
TEST(ClassicMatrix, UsesTheRouteIndexOfTheNetworksNextBuildInTheSameProcess) {
  IndexedMatrix matrix;
  const TestNetwork& town = matrix.town;
  MatrixAnalysis& analysis = matrix.analysis;
  ASSERT_EQ(analysis.Solve(), S_OK);
  EXPECT_GT(analysis.Metric(L"RouteIndexSearches"), 0);
  const MatrixAnalysis::Costs before = analysis.LineCosts();

  // The analysis stays alive across the build, after a solve through the earlier index. Were that
  // index still used for matching, its build time would differ from the network's and the search
  // would fall back, giving -1 below.
  town.network()->Build();
  ASSERT_EQ(analysis.Solve(), S_OK);
  EXPECT_EQ(analysis.CountMessages(kRouteIndexUsed), 1);
  EXPECT_GT(analysis.Metric(L"RouteIndexSearches"), 0);
  // The streets are the same in both builds, so the costs must be too.
  ExpectSameCosts(before, analysis.LineCosts());
}

/// Writes `value` over `size` bytes of the file at `at`.
void Patch(const std::filesystem::path& file, size_t at, uint64_t value, size_t size) {
  std::string bytes = ReadFile(file);
  // The range from `at` to `at + size` must lie within the file, and `size` can be at most 8, the
  // bytes that `value` has. The file keeps its length, so a case built on this tests changed
  // content and not a cut file.
  std::memcpy(bytes.data() + at, &value, size);
  WriteFile(file, bytes);
}

// A file already shorter than `size` keeps all its bytes, so a case must name a size below the
// real one to do damage.
void Truncate(const std::filesystem::path& file, size_t size) { WriteFile(file, ReadFile(file).substr(0, size)); }

TEST(ClassicMatrix, SearchesWithoutAStaleDamagedOrOutdatedRouteIndexAndSaysWhy) {
  // Five of the cases below share this reason: three missing files, the cut elements and the
  // damaged weights.
  const std::wstring cannot_access =
      L"Unable to access one or more route index files. This could be due several potential problems, including "
      L"insufficient memory, insufficient privileges, file corruption, or a missing file.";
  using Damage = std::function<void(const std::filesystem::path& base)>;
  const auto file = [](const std::filesystem::path& base, const char* extension) {
    return RouteIndexFile(base, extension);
  };
  struct Case {
    const char* what;
    Damage damage;
    // The message expected exactly once. It also tells whether the index should be used, by
    // comparison with kRouteIndexUsed.
    std::wstring reason;
  };
  // Where the .tix file is damaged decides the reason: bytes 16 to 23 lead to the build time
  // mismatch, bytes 0 to 7 to the unsupported version. Cut to 40 bytes, the file still holds both
  // ranges, but fails earlier, as it is mapped, with a message of its own.
  const Case cases[] = {
      {"intact", [](const std::filesystem::path&) {}, kRouteIndexUsed},
      {"stale build", [&](const auto& base) { Patch(file(base, ".tix"), 16, 12345, 8); },
       L"The build time for current network does not match the build time for route index."},
      {"newer version", [&](const auto& base) { Patch(file(base, ".tix"), 0, 0x40000, 8); },
       L"The index version of the network is no longer supported. Please re-index your network."},
      {"truncated travel modes", [&](const auto& base) { Truncate(file(base, ".tix"), 40); },
       L"Memory_mapped_file::open(): cannot map view of file"},
      {"missing travel modes", [&](const auto& base) { std::filesystem::remove(file(base, ".tix")); }, cannot_access},
      {"missing id map", [&](const auto& base) { std::filesystem::remove(file(base, ".iix")); }, cannot_access},
      {"missing adjacencies", [&](const auto& base) { std::filesystem::remove(file(base, ".aix.1")); }, cannot_access},
      {"truncated elements", [&](const auto& base) { Truncate(file(base, ".eix"), 120); }, cannot_access},
      {"damaged weights", [&](const auto& base) { Patch(file(base, ".wix"), 0, 3, 8); }, cannot_access},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a folder and a build of its own, so that damage done for one cannot reach the
    // next.
    const TemporaryFolder folder;
    const TestNetwork town =
        Streets(R"(
        A---B---C
            |
            D)")
            .Adapt([](NetworkSchema& schema, Workspace&) { schema.indexed_travel_modes = {L"Driving Time"}; })
            .Build(CreateWorkspace(PathText(folder.path() / "city.lms")));
    // The damage has to come after the build, which writes the index files, and before the first
    // solve, which opens them.
    c.damage(GetRouteIndexBasePath(*town.network()));
    const ScopedSetting log(kRouteIndexKey, L"LogIndexUsage", 1);
    MatrixAnalysis analysis(town.network(), SolvePath::kClassic);
    analysis.Override(L"ReturnPerformanceMetrics", 1);
    analysis.AddPlace(L"Origins", town, town.At('A'));
    analysis.AddPlace(L"Destinations", town, town.At('C'));
    analysis.AddPlace(L"Destinations", town, town.At('D'));
    // The impedance matches the indexed mode, so a fallback can only come from the damage.
    Check(analysis.settings()->put_ImpedanceAttributeName(L"Minutes"));
    // Even with a damaged index the solve succeeds; the trouble shows in the messages alone.
    ASSERT_EQ(analysis.Solve(), S_OK);
    EXPECT_EQ(analysis.CountMessages(c.reason), 1);
    // For "intact" this is true, so no message of disuse and a metric above 0 are expected; for
    // the other eight cases, one such message and a metric that is not above 0.
    const bool used = c.reason == kRouteIndexUsed;
    EXPECT_EQ(analysis.CountMessages(kRouteIndexNotUsed), used ? 0 : 1);
    EXPECT_EQ(analysis.Metric(L"RouteIndexSearches") > 0, used);
    const MatrixAnalysis::Costs found = analysis.LineCosts();

    Check(analysis->put_AllowRouteIndex(false));
    ASSERT_EQ(analysis.Solve(), S_OK);
    ExpectSameCosts(found, analysis.LineCosts());
    // One line to C and one to D. Without this check, two empty answers would pass as equal.
    EXPECT_EQ(found.size(), 2U);
  }
}

TEST(ClassicMatrix, ThroughTheRouteIndexEqualsTheClassicSearchWithRestrictionBarriersAndNearest) {
  const ScopedSetting log(kRouteIndexKey, L"LogIndexUsage", 1);
  int compared = 0;
  for (unsigned seed = 0; seed < 4; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // The seeds 300 to 303 make each town repeatable. The town and then the places draw from this
    // one generator, so an added or moved draw changes everything drawn after it.
    std::mt19937 random(300 + seed);
    const TemporaryFolder folder;
    // Four seeds take each of the values 0 to 3 once, so every run covers four policies.
    const auto u_turns = static_cast<UTurnPolicy>(seed % 4);
    const TestNetwork town = IndexedRandomTown(folder, random, u_turns);
    MatrixAnalysis analysis(town.network(), SolvePath::kClassic);
    analysis.UseTravelMode(L"Driving Time");
    // The impedance alone, or with one or two attributes.
    const std::vector<std::vector<std::wstring>> accumulated = {{L"Meters"}, {L"Meters", L"Minutes"}, {L"Minutes"}, {}};
    // The list needs an entry for each seed: raising the number of seeds means extending it as
    // well.
    analysis.Accumulate(accumulated[seed]);
    analysis.Override(L"ReturnPerformanceMetrics", 1);
    // Origins 1 and 4 ask for their two nearest destinations and the other four set no count of
    // their own. With seven destinations a seed gives at most 4 * 7 + 2 * 2 = 32 lines.
    for (int i = 0; i < 6; ++i) {
      analysis.AddPlace(L"Origins", town, RandomPlace(random, town.map()),
                        {{L"TargetDestinationCount", i % 3 == 1 ? Variant(2) : Variant::Null()}});
    }
    for (int i = 0; i < 7; ++i) {
      analysis.AddPlace(L"Destinations", town, RandomPlace(random, town.map()));
    }
    for (int i = 0; i < 4; ++i) {
      analysis.AddPlace(L"Barriers", town, RandomPlace(random, town.map()), {{L"BarrierType", 0}});
    }
    ASSERT_EQ(analysis.Solve(), S_OK);
    // The rest of the test compares the index with the classic search, which would mean nothing
    // had the index not been used, so the test stops here in that case.
    ASSERT_EQ(analysis.CountMessages(kRouteIndexUsed), 1);
    EXPECT_GT(analysis.Metric(L"RouteIndexSearches"), 0);
    const MatrixAnalysis::Costs minutes = analysis.LineCosts();
    // Costs in meters are read only where they were accumulated, which is for seeds 0 and 1.
    const bool with_meters = std::ranges::count(accumulated[seed], L"Meters") > 0;
    const MatrixAnalysis::Costs meters = with_meters ? analysis.LineCosts(L"Meters") : MatrixAnalysis::Costs{};

    Check(analysis->put_AllowRouteIndex(false));
    ASSERT_EQ(analysis.Solve(), S_OK);
    ExpectSameCosts(minutes, analysis.LineCosts());
    if (with_meters) ExpectSameCosts(meters, analysis.LineCosts(L"Meters"));
    compared += static_cast<int>(minutes.size());

    // A barrier that adds a cost keeps the index out.
    Check(analysis->put_AllowRouteIndex(true));
    // The index is allowed again just above, so that the -1 below can come from this barrier and
    // not from the option.
    analysis.AddPlace(L"Barriers", town, RandomPlace(random, town.map()),
                      {{L"BarrierType", 2}, {L"Attr_Minutes", 3.0}});
    ASSERT_EQ(analysis.Solve(), S_OK);
    EXPECT_EQ(analysis.CountMessages(kRouteIndexScaledBarriers), 1);
    EXPECT_EQ(analysis.CountMessages(kRouteIndexNotUsed), 1);
    EXPECT_EQ(analysis.Metric(L"RouteIndexSearches"), -1);
  }
  // Of at most 128 lines over the four seeds, more than 60 must have been found, so that the
  // comparisons are not passed by nearly empty matrices.
  EXPECT_GT(compared, 60);
}

// Solves on two threads, each through a network object and a database connection of its own, open and search at once
// the one route index that the process keeps for both; each gets the rows of a solve alone.
TEST(ClassicMatrix, SolvesOnTwoThreadsOpenAndSearchOneRouteIndexAtOnce) {
  // Set before the second thread starts and undone only after it has been joined, so it holds for
  // the solves of both.
  const ScopedSetting log(kRouteIndexKey, L"LogIndexUsage", 1);
  const TemporaryFolder folder;
  std::mt19937 random(41);
  const TestNetwork town = IndexedRandomTown(folder, random, UTurnPolicy::kAtDeadEnds);
  std::vector<MapPlace> places;
  // Drawn before the threads start, which then only read them: 0 to 9 are origins, 10 to 19
  // destinations and 20 to 23 restriction barriers.
  for (int i = 0; i < 24; ++i) places.push_back(RandomPlace(random, town.map()));
  // The solves of both threads start together, so that the first of them opens the index on both.
  std::latch ready(2);
  // Returns two entries for each round, the minutes at `2 * round` and the meters at `2 * round +
  // 1`; the comparison at the end relies on this layout.
  const auto solve = [&](NetworkDataset& network, int rounds) {
    MatrixAnalysis analysis(&network, SolvePath::kClassic);
    analysis.UseTravelMode(L"Driving Time");
    analysis.Accumulate({L"Meters"});
    analysis.Override(L"ReturnPerformanceMetrics", 1);
    for (size_t i = 0; i < 10; ++i) {
      analysis.AddPlace(L"Origins", town, places[i],
                        {{L"TargetDestinationCount", i == 3 ? Variant(2) : Variant::Null()}});
    }
    for (size_t i = 10; i < 20; ++i) analysis.AddPlace(L"Destinations", town, places[i]);
    for (size_t i = 20; i < places.size(); ++i) analysis.AddPlace(L"Barriers", town, places[i], {{L"BarrierType", 0}});
    // A latch serves once and counts exactly two arrivals. The later solve with a single round
    // must pass it by, since it has no arrival left to take.
    if (rounds > 1) ready.arrive_and_wait();
    std::vector<MatrixAnalysis::Costs> found;
    for (int round = 0; round < rounds; ++round) {
      // The ASSERT macros return without a value, which a lambda that returns costs does not
      // allow, so failures here are recorded and the rounds go on.
      EXPECT_OK(analysis.Solve());
      EXPECT_EQ(analysis.CountMessages(kRouteIndexUsed), 1);
      EXPECT_GT(analysis.Metric(L"RouteIndexSearches"), 0);
      found.push_back(analysis.LineCosts());
      found.push_back(analysis.LineCosts(L"Meters"));
    }
    return found;
  };

  constexpr int kRounds = 4;
  const std::filesystem::path index = GetRouteIndexBasePath(*town.network());
  // Each vector is filled by one thread only, and the other thread's is read after the join, so
  // neither needs a lock.
  std::vector<MatrixAnalysis::Costs> on_this_thread;
  std::vector<MatrixAnalysis::Costs> on_the_other;
  std::thread other([&, own = town.network().get()] {
    const Ref<NetworkDataset> network =
        OpenNetworkDataset(PathText(folder.path() / "city.lms" / "main" / "Streets_ND"));
    // Proves the setup: two distinct network objects that nevertheless lead to the same index
    // files.
    EXPECT_NE(network.get(), own);
    EXPECT_EQ(GetRouteIndexBasePath(*network), index);
    on_the_other = solve(*network, kRounds);
  });
  on_this_thread = solve(*town.network(), kRounds);
  other.join();

  // The yardstick is solved after the join, when nothing else is searching the index.
  const std::vector<MatrixAnalysis::Costs> alone = solve(*town.network(), 1);
  ASSERT_GT(alone.front().size(), 30U);
  for (const std::vector<MatrixAnalysis::Costs>* found : {&on_this_thread, &on_the_other}) {
    ASSERT_EQ(found->size(), 2U * kRounds);
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(round);
      // Compared exactly and without a tolerance, since the same search over the same index must
      // not depend on what runs beside it.
      EXPECT_EQ((*found)[2 * round], alone[0]);
      EXPECT_EQ((*found)[2 * round + 1], alone[1]);
    }
  }
}

TEST(ClassicMatrix, ThroughTheRouteIndexOfRealStreetsHasTheKnownCosts) {
  SKIP_WITHOUT_TEST_DATA();
  const ScopedSetting log(kRouteIndexKey, L"LogIndexUsage", 1);
  const IndexedLiechtenstein town;
  const std::vector<RealPlace>& places = town.places;
  MatrixAnalysis analysis(town.streets.network(), SolvePath::kClassic);
  analysis.UseTravelMode(L"Driving Time");
  analysis.Accumulate({L"Meters"});
  analysis.Override(L"ReturnPerformanceMetrics", 1);
  // At most 20 places, each both an origin and a destination, give up to 400 pairs.
  const size_t count = std::min<size_t>(places.size(), 20);
  std::vector<int32_t> origins;
  std::vector<int32_t> destinations;
  for (size_t i = 0; i < count; ++i) {
    // Lines are looked up by the ids of their rows, so the ids are kept in the order of the
    // places.
    origins.push_back(analysis.Add(L"Origins", places[i].point));
    destinations.push_back(analysis.Add(L"Destinations", places[i].point));
  }
  ASSERT_EQ(analysis.Solve(), S_OK);
  ASSERT_EQ(analysis.CountMessages(kRouteIndexUsed), 1);
  EXPECT_GT(analysis.Metric(L"RouteIndexSearches"), 0);
  const MatrixAnalysis::Costs minutes = analysis.LineCosts();
  const MatrixAnalysis::Costs meters = analysis.LineCosts(L"Meters");
  int checked = 0;
  for (size_t o = 0; o < count; ++o) {
    for (size_t d = 0; d < count; ++d) {
      const auto cost = town.known.Between(L"Driving Time", places[o].name, places[d].name);
      const auto found = minutes.find({origins[o], destinations[d]});
      // Checked in both directions: a pair with a known cost must have a line, and a pair without
      // one must have none. Stopping on failure also keeps `found` from being read at the end of
      // the map.
      ASSERT_EQ(found != minutes.end(), cost.has_value()) << ToUtf8(places[o].name) << " " << ToUtf8(places[d].name);
      if (!cost) continue;
      EXPECT_NEAR(found->second, *cost, KnownCosts::Tolerance(*cost));
      ++checked;
    }
  }
  // More than 100 pairs need at least 11 places, so data with too few known costs fails instead of
  // passing unchecked.
  EXPECT_GT(checked, 100);

  Check(analysis->put_AllowRouteIndex(false));
  ASSERT_EQ(analysis.Solve(), S_OK);
  ExpectSameCosts(minutes, analysis.LineCosts());
  ExpectSameCosts(meters, analysis.LineCosts(L"Meters"));
}

// Through the route index too, a cancel at any poll leaves the lines, the origins and the destinations as they were,
// emptied of the earlier answer or whole; one given as the lines are written, all searched, leaves the whole answer.
TEST(ClassicMatrix, CancelledAtAnyPollThroughTheRouteIndexWritesTheWholeAnswerOrNone) {
  IndexedMatrix matrix;
  MatrixAnalysis& od = matrix.analysis;
  // With B as a second origin and A as a second destination, the full answer has 2 * 2 = 4 lines.
  od.AddPlace(L"Origins", matrix.town, matrix.town.At('B'));
  od.AddPlace(L"Destinations", matrix.town, matrix.town.At('A'));
  const std::vector<std::wstring> classes{L"ODLines", L"Origins", L"Destinations"};
  // Taken before any solve, this is the emptied state that a later cancel may leave behind.
  const auto none = od.StatesOf(classes);
  EXPECT_GT(od.ExpectEachCancelBeforeOrWhole(classes).before, 4);
  ASSERT_EQ(od.CountMessages(kRouteIndexUsed), 1);
  EXPECT_EQ(od.Rows(L"ODLines").size(), 4u);
  const auto answer = od.StatesOf(classes);
  // One destination for each origin makes the new answer 2 lines instead of 4, so the earlier
  // answer, the emptied state and the new answer can be told apart.
  Check(od->put_DefaultTargetDestinationCount(1));
  EXPECT_GT(od.ExpectEachCancelBeforeOrWhole(classes, &none).cleared, 0);
  ASSERT_EQ(od.CountMessages(kRouteIndexUsed), 1);
  EXPECT_EQ(od.Rows(L"ODLines").size(), 2u);
  // Two destinations for each origin are all there are, so the full answer is again the one saved
  // in `answer`.
  Check(od->put_DefaultTargetDestinationCount(2));
  od.ExpectACancelTooLateToHeed(
      classes, answer, [](const StepProgressor::State& state) { return state.message.starts_with(L"Writing"); });
  EXPECT_EQ(od.CountMessages(kRouteIndexUsed), 1);
}

}  // namespace
}  // namespace kovu::test
