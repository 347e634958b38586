/*
 * Runs the hierarchical search from origins to destinations on small towns drawn as text, where
 * each street between neighbouring letters costs 1, and checks paths, costs, statistics, logs and
 * errors. Most tests share a fixture whose forward star is handed to the search by reference:
 * barriers and policies set on it count at the next Solve, and it must come back unchanged.
 * Requests only view their locations, so these have to outlive the call. The log tests put scoped
 * settings in place first and then build the search without a third argument, so that it picks
 * them up.
 */
#include "travexor/search/multi_astar_search.h"

#include "platform/framework/files.h"
#include "platform/framework/in_place_file.h"
#include "platform/framework/json.h"
#include "platform/framework/settings.h"
#include "platform/framework/track_cancel.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/nobody.h"
#include "tests/support/streets/streets.h"
#include "tests/travexor/search/town_search.h"

namespace kovu::test {
namespace {

/// A highway from B to G, with a way round DE on minor roads.
class OnAHighway : public ::testing::Test {
 protected:
  OnAHighway() {
    setup.UseHierarchy();
    // With both minimums at zero, the few edges of this town are enough for the search to leave
    // the minor roads.
    setup.settings.HierMinToTransitions = setup.settings.HierMinScannedEdges = 0;
  }

  // The request points into the fixture's own ends, so it is valid only as long as the fixture.
  // Pair paths are kept because Letters reads them.
  SearchRequest Across() const {
    return {.origins = {&ends[0], 1}, .destinations = {&ends[1], 1}, .KeepPairPaths = true};
  }

  // Each direction of a street is an edge of its own, so the barrier is set on DE and on ED.
  void BlockTheHighway() {
    setup.star->Block(town.EdgeOf("DE"), 0.5, 0.5);
    setup.star->Block(town.EdgeOf("ED"), 0.5, 0.5);
  }

  // Each step gives the junction it arrives at, so a path from the middle of AB begins with B. The
  // last step stops midway along GH, reaches no junction and gives a dot.
  std::string Letters(const MultiAStarSearch& search) const {
    std::string letters;
    for (const PathElement& step : search.PairPath(0, 0)) letters += step.junction ? town.LetterOf(step.junction) : '.';
    return letters;
  }

  const TestNetwork town = Streets(R"(
      A---B---C---1---D---E---2---F---G---H
                      |   |
                      I---J)")
                               .Hierarchy("BC1DE2FG", 1)
                               .Build();
  // Members are initialized in the order of their declaration: setup and ends both need the
  // finished town.
  TownSearch setup{town, {}};
  const std::vector<SearchLocation> ends = LocationsOf(town, {town.Midway("AB"), town.Midway("GH")});
};

TEST_F(OnAHighway, FindsTheDetourRoundABarrierAndForgetsItAfterwards) {
  MultiAStarSearch search(*setup.star, setup.settings, {});
  BlockTheHighway();
  search.Solve(Across());
  EXPECT_EQ(Letters(search), "BC1DIJE2FG.");
  EXPECT_DOUBLE_EQ(search.PairCost(0, 0).value, 10);
  EXPECT_EQ(search.statistics().DestStats.FullAscentCount, 1);

  setup.star->ClearBarriers();
  // The same search object runs again, so anything it kept about the barriers in the first run
  // would show in the path or in the count below.
  search.Solve(Across());
  EXPECT_EQ(Letters(search), "BC1DE2FG.");
  EXPECT_EQ(search.statistics().DestStats.BarrierUnscaledEdgeCount, 0);
}

TEST_F(OnAHighway, ACancelLeavesTheForwardStarAsItWas) {
  BlockTheHighway();
  // The policy, the direction and the barriers are set before the search is built, so that the
  // checks at the end compare with the caller's state and not with one left by the search.
  setup.star->SetUTurnPolicy(UTurnPolicy::kAtDeadEnds);
  setup.star->SetForward(false);
  const std::vector<int32_t> restrictions = setup.star->restrictions();
  MultiAStarSearch search(*setup.star, setup.settings, {});
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  // The cancel is raised before Solve begins, so the search meets it at its first check, whenever
  // that comes.
  cancel->Cancel();
  SearchRequest request = Across();
  request.track_cancel = cancel;

  const Outcome outcome = OutcomeOf([&] { search.Solve(request); });
  EXPECT_EQ(outcome.code, E_ABORT);
  EXPECT_EQ(outcome.description, "Solve operation cancelled by user.");
  EXPECT_EQ(setup.star->restrictions(), restrictions);
  EXPECT_EQ(setup.star->u_turn_policy(), UTurnPolicy::kAtDeadEnds);
  EXPECT_FALSE(setup.star->IsForward());
}

TEST_F(OnAHighway, RefusesBadArgumentsAndRunsOutOfMemoryCleanly) {
  const int32_t minutes = town.AttributeId(L"Minutes");
  EXPECT_FAILS(E_INVALIDARG, MultiAStarSearch(*setup.star, {}).Solve({}));
  EXPECT_FAILS(E_INVALIDARG,
               MultiAStarSearch(*setup.star, {.AttributeIDs = {minutes}, .HierMaxAttrValHint = 1}).Solve({}));
  const RowIndex index;
  EXPECT_FAILS(E_INVALIDARG, MultiAStarSearch(*setup.star, setup.settings).Solve({.OriginRowIndex = &index}));
  // S_OK stands for no failure: origins without destinations are a valid request with nothing to
  // find.
  EXPECT_FAILS(S_OK, MultiAStarSearch(*setup.star, setup.settings).Solve({.origins = ends}));
  // The request itself is valid, as other tests solve it. Only the limit of one byte makes it
  // fail, and it has to do so with an error code.
  EXPECT_FAILS(E_OUTOFMEMORY, MultiAStarSearch(*setup.star, setup.settings, {.MaxMemUsageBytes = 1}).Solve(Across()));
}

TEST_F(OnAHighway, OriginsOnOneEdgeShareASearchForEachSide) {
  const auto origins = LocationsOf(town, {town.Midway("AB", 0.2), town.Midway("AB", 0.5), town.Midway("AB", 0.8)});
  const Ref<StepProgressor> progressor = Make<StepProgressor>();
  const std::wstring messages[] = {L"one", L"two", L"three"};
  MultiAStarSearch search(*setup.star, setup.settings, {});
  search.Solve({.origins = origins,
                .destinations = ends,
                .KeepPairPaths = true,
                .progressor = progressor,
                .origin_messages = messages});

  // Three origins lie on AB, but the edge can be left only towards A or towards B. Two full
  // searches therefore serve all three, and each origin derives its own costs from them.
  EXPECT_EQ(search.statistics().OriginStats.FullOriginSearchCount, 2);
  EXPECT_EQ(search.statistics().OriginStats.DeriveSolnCount, 3);
  // From 0.2 along AB to the middle of GH: 0.8 + 7 + 0.5 = 8.3.
  EXPECT_NEAR(search.PairCost(0, 1).value, 8.3, 1e-9);
  // From 0.8 back to the middle of the same edge, 0.3 against its direction, without passing any
  // junction.
  EXPECT_NEAR(search.PairCost(2, 0).value, 0.3, 1e-9);
  EXPECT_EQ(progressor->Current().position, 5);
  EXPECT_EQ(progressor->Current().message, L"three");
}

TEST_F(OnAHighway, WritesLogsDumpsAndMetrics) {
  const TemporaryFolder folder;
  const ScopedSetting log_folder(kMultiAStarKey, L"LogFolder", PathText(folder.path()));
  const ScopedSetting write_logs(kMultiAStarKey, L"WriteLogs", 1);
  const ScopedSetting dump(kMultiAStarKey, L"DumpShapefiles", 1);
  const ScopedSetting cache(kMultiAStarKey, L"MaxAdjacenciesCacheSizeInMB", 3);
  BlockTheHighway();
  MultiAStarSearch search(*setup.star, setup.settings);
  // The second run shows whether files and counts are replaced or pile up: the checks below expect
  // the figures of a single run.
  for (int run = 0; run < 2; ++run) search.Solve(Across());

  const std::string summary = ReadFile(folder.path() / "MultiAStarSummary.txt");
  for (const char* text :
       {"\n\nExactSearch = No\n", "HierScaleFactor = 10.000000\n", "MaxAdjacenciesCacheSizeInMB = 16\n",
        "  HierLevelCount = 3\n  MinCosts = 0.000000 0.000000 0.000000\n\nOriginStats:\n  Count = 1\n",
        "\n\nBarrierFStarStats:\n  CacheAdjacencyQueries = false\n"}) {
    EXPECT_NE(summary.find(text), std::string::npos) << text;
  }
  const std::string details = ReadFile(folder.path() / "MultiAStarDetails.txt");
  for (const char* text : {"Marking barrier edge: EID ", "  Ascending to level 1  (",
                           "  Found destination 1  (Cost 10.000000  Edge: EID "}) {
    EXPECT_NE(details.find(text), std::string::npos) << text;
  }

  const Ref<Workspace> dumps = OpenWorkspace(PathText(folder.path()));
  int on_path = 0;
  // Records on the found path are those with a negative AllocID. Their number has to equal the
  // steps of one path, although two runs were dumped.
  for (const Row& row : dumps->OpenTable(L"OriginRecords")->Search()) on_path += row.Value(L"AllocID").ToInt32() < 0;
  EXPECT_EQ(on_path, std::ssize(search.PairPath(0, 0)));
  EXPECT_TRUE(dumps->Contains(L"BarrierRecords") && dumps->Contains(L"DestRecords"));

  const Json metrics = Json::Parse(search.WriteMetrics());
  EXPECT_TRUE(metrics.Has(L"BarrierAdjacencyQueries"));
  EXPECT_EQ(metrics[L"DestinationSearch"][L"DestinationCounts"][L"FullAscentCount"].AsInt64(), 1);
  // A figure that does not apply is left out of the metrics, so readers have to test for a key
  // before using it.
  EXPECT_FALSE(metrics[L"OriginAdjacencyQueries"].Has(L"EjectCacheCount"));
}

// The logs are written in place, through a link to the file that it leads to: a database's is left whole, and the
// search tells why it writes no logs.
TEST_F(OnAHighway, WritesNoLogThroughALinkToADatabase) {
  const TemporaryFolder folder;
  CreateWorkspace(PathText(folder.path() / "shops.gpkg"));
  const std::string kept = ReadFile(folder.path() / "shops.gpkg");
  // The relative target is resolved from the folder that holds the link, so it leads to the
  // database beside it.
  std::filesystem::create_symlink("shops.gpkg", folder.path() / "MultiAStarSummary.txt");
  const ScopedSetting log_folder(kMultiAStarKey, L"LogFolder", PathText(folder.path()));
  const ScopedSetting write_logs(kMultiAStarKey, L"WriteLogs", 1);
  MultiAStarSearch search(*setup.star, setup.settings);
  search.Solve(Across());
  const std::optional<UnwrittenLog> unwritten = search.TakeUnwrittenLog();
  ASSERT_TRUE(unwritten);
  // The path is that of the link, as the caller knows it, while the reason names the database by
  // its resolved path.
  EXPECT_EQ(unwritten->path, folder.path() / "MultiAStarSummary.txt");
  EXPECT_EQ(unwritten->Reason(), L"\"" + PathText(unwritten->path) + L"\" is the file of the database \"" +
                                     PathText(std::filesystem::canonical(folder.path() / "shops.gpkg")) +
                                     L"\", which no output replaces. Give the output another name or place");
  // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary file.
  EXPECT_TRUE(ReadFile(folder.path() / "shops.gpkg") == kept);
  // After the summary is refused, the details log is not begun either, although nothing stands in
  // its way.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "MultiAStarDetails.txt"));

  // A hard link is another name of the same file: the log takes that name's place and the database keeps its own.
  std::filesystem::remove(folder.path() / "MultiAStarSummary.txt");
  // Both log names now share the database's content. Opening them for writing in place would
  // truncate it, so each must become a new file under its name.
  for (const char* name : {"MultiAStarSummary.txt", "MultiAStarDetails.txt"})
    std::filesystem::create_hard_link(folder.path() / "shops.gpkg", folder.path() / name);
  MultiAStarSearch logged(*setup.star, setup.settings);
  logged.Solve(Across());
  EXPECT_FALSE(logged.TakeUnwrittenLog());
  EXPECT_TRUE(ReadFile(folder.path() / "shops.gpkg") == kept);
  EXPECT_NE(ReadFile(folder.path() / "MultiAStarSummary.txt").find("HierScaleFactor = "), std::string::npos);
  EXPECT_NE(ReadFile(folder.path() / "MultiAStarDetails.txt").find("Initialize"), std::string::npos);

  // Where the folder cannot take a file of its own, a log that has other names is not written, and the search says
  // why; the other name keeps what it held.
  const std::filesystem::path shut = folder.path() / "shut";
  std::filesystem::create_directory(shut);
  WriteFile(folder.path() / "other.txt", "other");
  std::filesystem::create_hard_link(folder.path() / "other.txt", shut / "MultiAStarSummary.txt");
  // Everyone may write the file and enter the outer folder, so what stops the log is its second
  // name together with a folder that takes no new files, not a lack of access to the file.
  std::filesystem::permissions(folder.path() / "other.txt", std::filesystem::perms(0666));
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(shut, std::filesystem::perms(0555));
  const ScopedSetting shut_folder(kMultiAStarKey, L"LogFolder", PathText(shut));
  // Folder permissions do not hold back a privileged user, so the check needs a process that has
  // given up its rights. Where that cannot be done, this part is skipped.
  if (CanBecomeNobody()) {
    // The statement runs in a child process, so the test itself keeps its user. The child can
    // report only through its exit code: 0 when both path and reason are as expected. With _exit
    // it ends without running the exit handlers it shares with the parent.
    EXPECT_EXIT(
        {
          BecomeNobody();
          MultiAStarSearch passed_over(*setup.star, setup.settings);
          passed_over.Solve(Across());
          const std::optional<UnwrittenLog> log = passed_over.TakeUnwrittenLog();
          _exit(log && log->path == shut / "MultiAStarSummary.txt" && log->Reason() == kSharedFileReason ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(folder.path() / "other.txt"), "other");
  }
  // Without write permission on the folder, an ordinary user could not remove the link inside it
  // during cleanup.
  std::filesystem::permissions(shut, std::filesystem::perms(0755));
}

TEST(MultiAStarSearch, TakesAPlaceThatARoundingMovedBackOnAOneWayAsTheSamePlace) {
  // The same place read from two files in other coordinate systems lies a few 1e-13 of its street apart.
  const TestNetwork town = Streets(R"(
      A---B
      |   |
      D---C)")
                               .OneWay("AB")
                               .Build();
  TownSearch setup{town, {}};
  const std::vector<SearchLocation> origin = LocationsOf(town, {town.Midway("AB")});
  std::vector<SearchLocation> destination = origin;
  // The destination now lies just behind the origin on a street open only from A to B. Taken
  // literally, the way there leads round the whole block and costs about 4 instead of 0.
  destination[0].PercentAlong -= 1e-12;
  MultiAStarSearch search(*setup.star, setup.settings, {});
  search.Solve({.origins = origin, .destinations = destination, .KeepPairPaths = true});
  EXPECT_NEAR(search.PairCost(0, 0).value, 0, 1e-9);
}

TEST(MultiAStarSearch, ConvertsAUtcStartToTheTimeOfEachEdge) {
  std::array<double, 24> speeds;
  speeds.fill(1);
  // From eight to nine o'clock AB is travelled at a quarter of its speed, so its cost rises from 1
  // to 4.
  speeds[8] = 0.25;
  const TestNetwork town = Streets("A---B").Traffic("AB", speeds).TimeZone(L"Europe/Vaduz").Build();
  const TownSearch setup(town, {.impedance = MapCost::kTravelTime});
  const auto ends = LocationsOf(town, {town.At('A'), town.At('B')});
  // In January Vaduz is one hour ahead of UTC: 7:30 UTC is 8:30 there and falls in the slow hour,
  // while 7:30 local time does not. In summer the offset of two hours would miss it.
  const TimeOfDay half_past_seven_in_winter{OleDate::FromCivil({2026, 1, 5, 7, 30})->days};
  MultiAStarSearch search(*setup.star, setup.settings, {});
  for (const bool is_utc : {false, true}) {
    // The values are given by position, so a change in the order of the members of SearchRequest
    // changes what this request means.
    search.Solve({ends, ends, true, true, half_past_seven_in_winter, is_utc});
    EXPECT_NEAR(search.PairCost(0, 1).value, is_utc ? 4 : 1, 1e-6);
  }
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

/// Generated hierarchies give values up to 15 where the network's levels end at 3: such roads are on the lowest
/// level, and search as if their value were 3.
TEST(HierarchyValues, BeyondTheLastLevelCountAsTheLowestLevel) {
  std::vector<std::pair<double, int32_t>> outcomes;
  // Both towns are alike except for the value on the minor roads, 3 in the first and 15 in the
  // second.
  for (const int minor : {3, 15}) {
    const TestNetwork town = Streets(R"(
        A---B---C---1---D---E---2---F---G---H
                        |   |
                        I---J)")
                                 .Hierarchy("BC1DE2FG", 1)
                                 .Hierarchy("AB", minor)
                                 .Hierarchy("GH", minor)
                                 .Hierarchy("DIJE", minor)
                                 .Build();
    TownSearch setup{town, {}};
    setup.UseHierarchy();
    setup.settings.HierMinToTransitions = setup.settings.HierMinScannedEdges = 0;
    const std::vector<SearchLocation> ends = LocationsOf(town, {town.Midway("AB"), town.Midway("GH")});
    MultiAStarSearch search(*setup.star, setup.settings, {});
    search.Solve({.origins = {&ends[0], 1}, .destinations = {&ends[1], 1}, .KeepPairPaths = true});
    outcomes.emplace_back(search.PairCost(0, 0).value, search.statistics().HierLevelCount);
  }
  // Pinning the first level count matters: the comparison below would also hold if both towns were
  // given the same wrong number of levels.
  EXPECT_EQ(outcomes[0].second, 3);
  // The costs can be compared exactly, as both come from the same streets added up in the same
  // way.
  EXPECT_EQ(outcomes[0], outcomes[1]);
}

}  // namespace
}  // namespace kovu::test
