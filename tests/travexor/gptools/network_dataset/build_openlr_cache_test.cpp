/*
 * Runs the cache-building tool on a small town's network while a local server publishes the
 * traffic feeds, then checks the run's messages and the rows of the cache. The fixture holds the
 * town and wraps one run; the helpers above it turn the messages into counts, warnings and a file
 * path. Runs within a test share the network and its cache, so the order of publishing, breaking a
 * feed and running decides what each count must be. Some tests also steer the tool through
 * environment variables or settings, which hold for the whole process and are put back before the
 * test ends.
 */
#include "travexor/gptools/network_dataset/build_openlr_cache.h"

#include <gtest/gtest.h>

#include "examples/town/town.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "platform/network/openlr_cache.h"
#include "platform/store/catalog.h"
#include "platform/store/edit_scope.h"
#include "platform/store/write_faults.h"
#include "tests/support/basics/private_settings.h"
#include "tests/support/tools/run_tool.h"
#include "tests/support/traffic/alderwick_feeds.h"
#include "tests/support/web/tds_feed_server.h"
#include "travexor/module/exports.h"

namespace kovu::test {
namespace {

/// The counts of a run's summary, such as "Matched: 3", by name.
std::map<std::wstring, int> SummaryOf(const ToolOutcome& outcome) {
  // Names are the text before ": ", so "Already cached: 3" becomes the entry "Already cached" with
  // 3. A run without a summary gives an empty map, and reading a name from it with [] then yields
  // 0, just as a reported zero would.
  std::map<std::wstring, int> counts;
  for (const GPMessage& message : outcome.messages) {
    // Other messages may hold ": " too, and std::stoi would throw on one whose text after it is no
    // number.
    if (!message.text.starts_with(L"Processed\n")) continue;
    for (const std::wstring& line : Split(message.text, L'\n')) {
      const size_t colon = line.find(L": ");
      // The first line, "Processed", has no ": " and is passed over. The 2 skips the colon and the
      // blank, so "Total: 4" hands "4" to std::stoi.
      if (colon != std::wstring::npos) counts[line.substr(0, colon)] = std::stoi(line.substr(colon + 2));
    }
  }
  return counts;
}

std::vector<std::wstring> Warnings(const ToolOutcome& outcome) {
  std::vector<std::wstring> warnings;
  for (const GPMessage& message : outcome.messages) {
    if (message.severity == Severity::kWarning) warnings.push_back(message.text);
  }
  return warnings;
}

/// Three bytes that are no line location.
constexpr char kNoLineLocation[] = "AAAA";

/// The path that the message "Unmatched OpenLR locations: " names, or empty.
std::wstring UnmatchedFile(const ToolOutcome& outcome) {
  // The lead ends in a blank, so what follows it is the bare path, ready for ToPath. If several
  // messages had this lead, the first would count.
  constexpr std::wstring_view kLead = L"Unmatched OpenLR locations: ";
  for (const GPMessage& message : outcome.messages) {
    if (message.text.starts_with(kLead)) return message.text.substr(kLead.size());
  }
  return {};
}

/// How many files of unmatched locations the folder holds.
size_t UnmatchedFilesIn(const std::filesystem::path& folder) {
  // The iterator does not go into subfolders, so a file counts only when it lies directly in the
  // folder. Tests compare this count before and after a run, which also shows a file that no
  // message names.
  return std::ranges::count_if(std::filesystem::directory_iterator(folder), [](const auto& entry) {
    return entry.path().filename().string().starts_with("BuildOpenLRCache_");
  });
}

class BuildOpenLRCache : public testing::Test {
 protected:
  // Tool and environment are made anew for each run. What a second run knows of the first must
  // therefore come from the network's stored cache and not from an object kept in memory.
  ToolOutcome Run() {
    gp::Environment environment;
    GPRZBuildOpenLRCache tool;
    return RunTool(tool, {{L"in_network_dataset", town_.CatalogPath()}}, environment);
  }

  /// What the cache holds: each text with the edges it was placed on.
  std::vector<std::pair<std::string, std::vector<int64_t>>> Placed(std::initializer_list<size_t> edges) const {
    std::vector<std::pair<std::string, std::vector<int64_t>>> rows;
    // Text i of Main Street belongs to edge i, so each expected row has exactly one edge. Sorting
    // makes the order of the indices irrelevant: {0, 1} and {1, 0} describe the same cache.
    for (const size_t i : edges) rows.push_back({town_.main_street()[i], {town_.main_street_edges()[i]}});
    std::ranges::sort(rows);
    return rows;
  }

  /// The tool keeps the file of unmatched locations that it names to the user; those of a test go with this folder.
  const PrivateTemporaryFolder temp_;
  // Declared after the temporary folder, so the town is made while that folder is already in place
  // and is destroyed before it.
  AlderwickWithFeeds town_;
};

// Four runs on one cache: fill it, find it filled, drop a location that no feed carries, and keep
// one whose feed cannot be read. Each step starts from the rows that the step before left.
TEST_F(BuildOpenLRCache, FillsTheCacheOnceAndRemovesOnlyWhatEveryFeedNoLongerCarries) {
  // Indices 0 to 2 are used below; with fewer locations they would read past the end.
  ASSERT_GE(town_.main_street().size(), 3u);
  std::vector<TdsTestFeed> feeds = {
      {.id = "north", .locations = {town_.main_street()[0], town_.main_street()[1], kNoLineLocation}},
      {.id = "south", .locations = {town_.main_street()[2], town_.main_street()[1]}},
  };
  TdsFeedServer server(feeds);
  const TrafficManagerConfigFile config(server.Url());

  const ToolOutcome first = Run();
  ASSERT_TRUE(first.succeeded) << first.Log();
  // The feeds list five locations, three in the north and two in the south, but both carry number
  // 1 and it counts once. That leaves four: three matched and one unmatched.
  EXPECT_EQ(SummaryOf(first), (std::map<std::wstring, int>{{L"Matched", 3},
                                                           {L"Unmatched", 1},
                                                           {L"Already cached", 0},
                                                           {L"Outside extent", 0},
                                                           {L"Removed", 0},
                                                           {L"Total", 4}}))
      << first.Log();
  EXPECT_EQ(town_.CacheRows(), Placed({0, 1, 2}));
  const std::wstring unmatched = UnmatchedFile(first);
  ASSERT_FALSE(unmatched.empty()) << first.Log();
  // The file holds the text as the feed gave it, one location to a line, each ended by a carriage
  // return and a line feed.
  EXPECT_EQ(ReadFile(ToPath(unmatched)), std::string(kNoLineLocation) + "\r\n");
  EXPECT_EQ(ToPath(unmatched).parent_path(), temp_.path());

  const ToolOutcome second = Run();
  // The three placed locations are now counted as cached instead of matched. The unmatched one was
  // never stored, so it does not add to that count.
  EXPECT_EQ(SummaryOf(second)[L"Matched"], 0) << second.Log();
  EXPECT_EQ(SummaryOf(second)[L"Already cached"], 3);
  EXPECT_EQ(town_.CacheRows(), Placed({0, 1, 2})) << "nothing added";

  // The south gives up number 2, which the north never had, so its row must go. Number 1 is still
  // in both feeds.
  feeds[1].locations = {town_.main_street()[1]};
  server.Publish(feeds);
  const ToolOutcome third = Run();
  EXPECT_EQ(SummaryOf(third)[L"Removed"], 1) << third.Log();
  // The total counts what the feeds carry now: numbers 0 and 1 and the one that cannot be decoded.
  // The removed row is not part of it.
  EXPECT_EQ(SummaryOf(third)[L"Total"], 3);
  EXPECT_EQ(town_.CacheRows(), Placed({0, 1}));

  // The north drops number 1 as well, so the broken south is the one feed left that carries it. A
  // tool that judged by the readable feeds alone would delete the row here.
  feeds[0].locations = {town_.main_street()[0]};
  server.Publish(feeds);
  server.BreakFeed("south");
  const ToolOutcome fourth = Run();
  // One unreadable feed of two is a warning and the run goes on; it fails once none can be read,
  // as a later test checks.
  EXPECT_TRUE(fourth.succeeded) << fourth.Log();
  EXPECT_EQ(SummaryOf(fourth)[L"Removed"], 0) << "the feed that failed may still carry them";
  EXPECT_EQ(town_.CacheRows(), Placed({0, 1}));
  // Comparing the whole list also shows that the run gave no other warning.
  EXPECT_EQ(Warnings(fourth),
            std::vector<std::wstring>{L"The feed 'south' could not be read; the locations cached for it are kept."});
}

// The cache places each location on the edges of the build that it was decoded on. Once the streets are edited and the
// network is built again, an edge of that number may be another street, so the speeds and closures of the feed would
// go there: the build drops the rows, and the next run places the locations on the new edges.
// Each write that fails in turn, with the diagnostic tables and without: a failed build counts nothing and leaves no
// file of unmatched locations, and a build that goes on counts what it stored.
TEST_F(BuildOpenLRCache, AWriteThatFailsIsNeverCountedAsStored) {
  // Made before the scoped settings in the loop, and so outlives each of them.
  const PrivateSettings settings;
  const std::vector<TdsTestFeed> feeds = {
      {.id = "north", .locations = {town_.main_street()[0], town_.main_street()[1], kNoLineLocation}}};
  TdsFeedServer server(feeds);
  const TrafficManagerConfigFile config(server.Url());
  // The next run finds the stored rows cached: take them out again.
  const auto empty_the_cache = [&] {
    // The table's name is derived from the network's ID. The rows are deleted and the table itself
    // stays, so the next run meets an empty cache rather than a missing one.
    Workspace& workspace = *town_.network()->GetWorkspace();
    EditScope edit(&workspace);
    for (Row& row : workspace.OpenTable(OpenLrCacheTableName(town_.network()->Id()))->Update()) row.Delete();
    edit.Commit();
  };
  // With logging on, the tool writes diagnostic tables too, which adds writes that can fail.
  for (const int logging : {0, 1}) {
    const ScopedSetting diagnostics(L"Software\\KOVU\\Loomstore\\NetworkDataset", L"OpenlrCacheLogging", Json(logging));
    // Fails write 1, then write 2, and so on. The loop has no fixed end: it stops once the number
    // is beyond the last write of a run, so that nothing failed.
    for (int64_t fail_at = 1;; ++fail_at) {
      SCOPED_TRACE(testing::Message() << "logging " << logging << ", failing write " << fail_at);
      // Taken before each run, because runs that succeed leave their file behind and the count
      // grows from round to round.
      const size_t files_before = UnmatchedFilesIn(temp_.path());
      const auto [ran, failed] = RunFailingWrite(fail_at, [&] { return Run(); });
      const std::vector<std::pair<std::string, std::vector<int64_t>>> rows = town_.CacheRows();
      if (!ran.succeeded) {
        // A run may fail here only because of the write that was made to fail; another cause would
        // end the loop's reasoning.
        ASSERT_TRUE(failed) << ran.Log();
        // A failed build leaves no row at all, not even those placed before the failing write.
        // That is why the next round can start without emptying the cache.
        EXPECT_TRUE(rows.empty()) << ran.Log();
        EXPECT_EQ(SummaryOf(ran)[L"Matched"], 0) << ran.Log();
        EXPECT_EQ(UnmatchedFile(ran), L"") << ran.Log();
        EXPECT_EQ(UnmatchedFilesIn(temp_.path()), files_before) << ran.Log();
        continue;
      }
      // Each such warning stands for a location that was matched but not stored. With two matched
      // and one warning, the cache must hold 2 - 1 = 1 row.
      const auto lost = std::ranges::count_if(
          Warnings(ran), [](const std::wstring& text) { return text.starts_with(L"Fail to insert OpenLR location"); });
      ASSERT_EQ(static_cast<int64_t>(rows.size()), SummaryOf(ran)[L"Matched"] - lost) << ran.Log();
      EXPECT_TRUE(std::filesystem::exists(ToPath(UnmatchedFile(ran)))) << ran.Log();
      // Leaves the loop with the cache still full, so that the check after it sees the result of a
      // run in which no write failed.
      if (!failed) break;
      empty_the_cache();
    }
    EXPECT_EQ(town_.CacheRows(), Placed({0, 1}));
    // The second pass, with logging on, must start from an empty cache like the first.
    empty_the_cache();
  }
}

// Deletes a street so that edges are numbered anew, builds the network, and expects the old rows
// gone and the same two locations on the new edges.
TEST_F(BuildOpenLRCache, PlacesTheLocationsAgainOnceTheNetworkIsBuiltAfterAnEdit) {
  std::vector<TdsTestFeed> feeds = {{.id = "main", .locations = {town_.main_street()[0], town_.main_street()[1]}}};
  TdsFeedServer server(feeds);
  const TrafficManagerConfigFile config(server.Url());
  ASSERT_TRUE(Run().succeeded);
  ASSERT_EQ(town_.CacheRows(), Placed({0, 1}));

  NetworkDataset& network = *town_.network();
  const Ref<Table> streets = network.GetWorkspace()->OpenTable(L"Streets");
  // The street of the lowest ID but Main Street's, so that the edges after it, Main Street's among them, move up.
  const Ref<Row> first = streets->Search({.where = L"Name <> 'Main Street'"})->Next();
  // Null if the town had no street but Main Street; there would then be nothing to delete.
  ASSERT_TRUE(first);
  first->Delete();
  // Read before the build, since the new value alone does not show that the build changed it.
  const uint32_t before = network.BuildHash();
  network.Build();
  ASSERT_NE(network.BuildHash(), before);
  // Finds the block by its position instead of its ID: it gathers Main Street's edges, sorts them
  // by the x of their starting junction and takes the one at index i from the west. The answer
  // stays comparable when the IDs have moved.
  const auto block_now = [&](size_t i) {
    std::vector<Edge> edges;
    const Ref<Cursor> main_street = streets->Search({.where = L"Name = 'Main Street'"});
    while (const Ref<Row> street = main_street->Next()) {
      for (const Edge& edge : network.EdgesOfFeature(1, street->Id())) edges.push_back(edge);
    }
    std::ranges::sort(edges, {}, [](const Edge& edge) { return edge.FromJunction().X(); });
    // The call to at throws when there are fewer edges than asked for, which fails the test
    // instead of reading past the end.
    return edges.at(i).Id();
  };
  // Without a changed ID, the checks below would also pass for rows that still name the old edges.
  ASSERT_NE(block_now(0), town_.main_street_edges()[0]) << "the edit leaves Main Street's edges where they were";
  // Checked before the tool runs again, which shows that the build itself dropped the rows.
  EXPECT_TRUE(town_.CacheRows().empty());

  const ToolOutcome again = Run();
  ASSERT_TRUE(again.succeeded) << again.Log();
  // Both count as matched and not as already cached, so they were decoded anew.
  EXPECT_EQ(SummaryOf(again)[L"Matched"], 2) << again.Log();
  std::vector<std::pair<std::string, std::vector<int64_t>>> placed = {{town_.main_street()[0], {block_now(0)}},
                                                                      {town_.main_street()[1], {block_now(1)}}};
  std::ranges::sort(placed);
  EXPECT_EQ(town_.CacheRows(), placed);
}

TEST_F(BuildOpenLRCache, AFailedBuildReportsItsReasonBesideASummaryOfZeros) {
  // No configuration file: the default one has only the active portal's service, which the network does not name.
  const TemporaryFolder nowhere;
  setenv("TRAFFIC_MANAGER_CONFIG_PATH", (nowhere.path() / "none.json").c_str(), 1);
  const ToolOutcome outcome = Run();
  // Unset before the first ASSERT, which would leave the test at once and let the variable reach
  // the tests after it.
  unsetenv("TRAFFIC_MANAGER_CONFIG_PATH");
  // Exactly three: the error with its code, the reason as a message of its own, and the summary.
  ASSERT_EQ(outcome.messages.size(), 3u) << outcome.Log();
  EXPECT_EQ(outcome.messages[0].code, 30342);
  EXPECT_EQ(outcome.messages[1].text,
            L"Traffic service or feeds cannot be found for current network dataset configuration");
  EXPECT_EQ(outcome.messages[2].text,
            L"Processed\nMatched: 0\nUnmatched: 0\nAlready cached: 0\nOutside extent: 0\nRemoved: 0\nTotal: 0");
  EXPECT_TRUE(town_.CacheRows().empty());
}

// A host that runs the tool through the library's export learns of the failure from the code too, not only from the
// error among the messages.
TEST_F(BuildOpenLRCache, AFailedBuildFailsTheExport) {
  const TemporaryFolder nowhere;
  setenv("TRAFFIC_MANAGER_CONFIG_PATH", (nowhere.path() / "none.json").c_str(), 1);
  gp::Environment environment;
  gp::Parameters parameters = GPRZBuildOpenLRCache().ParameterInfo();
  parameters[L"in_network_dataset"].Give(town_.CatalogPath(), environment);
  const Ref<Messages> messages = Make<Messages>();
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  // Called as a host would, with parameters, cancel tracker, environment and messages handed in
  // separately, so the result code is the export's own answer and does not pass through RunTool.
  const HRESULT executed = BuildOpenLRCache_Execute(&parameters, cancel, &environment, messages);
  unsetenv("TRAFFIC_MANAGER_CONFIG_PATH");
  EXPECT_EQ(executed, E_FAIL);
  const std::vector<GPMessage> all = messages->All();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0].code, 30342);
  // The summary is compared as the last message, so the number of messages between the error and
  // it is left open.
  EXPECT_EQ(all.back().text,
            L"Processed\nMatched: 0\nUnmatched: 0\nAlready cached: 0\nOutside extent: 0\nRemoved: 0\nTotal: 0");
  EXPECT_TRUE(town_.CacheRows().empty());
}

TEST_F(BuildOpenLRCache, AFailedBuildNamesTheFeedsOrTheEntriesAtFault) {
  std::vector<TdsTestFeed> feeds = {{.id = "north", .locations = {town_.main_street()[0]}},
                                    {.id = "south", .locations = {town_.main_street()[1]}}};
  TdsFeedServer server(feeds);
  const TrafficManagerConfigFile config(server.Url());
  // With both feeds broken nothing can be read, which turns the warning for a single feed into a
  // failure that names both.
  server.BreakFeed("north");
  server.BreakFeed("south");
  const ToolOutcome outcome = Run();
  EXPECT_FALSE(outcome.succeeded);
  ASSERT_GE(outcome.messages.size(), 2u) << outcome.Log();
  EXPECT_EQ(outcome.messages[1].text,
            L"Failed to get data for build OpenLR locations cache: the feeds 'north', 'south' could not be read");
  EXPECT_TRUE(town_.CacheRows().empty());

  const TemporaryFolder folder;
  WriteFile(folder.path() / "bad.json", R"({"trafficFeeds": [{"id": "east", "name": "East", "type": "Other"}]})");
  // The last argument lets setenv replace a path that is already set, so this run reads the bad
  // file instead of the server's configuration.
  setenv("TRAFFIC_MANAGER_CONFIG_PATH", (folder.path() / "bad.json").c_str(), 1);
  const ToolOutcome misconfigured = Run();
  unsetenv("TRAFFIC_MANAGER_CONFIG_PATH");
  ASSERT_GE(misconfigured.messages.size(), 2u) << misconfigured.Log();
  // Compares the beginning alone: the entry's ID must be named, while the wording of the reason
  // after the colon is left open.
  EXPECT_TRUE(
      misconfigured.messages[1].text.starts_with(L"Traffic feeds in config JSON file are invalid or missed: [east : "))
      << misconfigured.Log();
}

// A chunk size that is no int fails the build saying what is wrong with it, rather than with the library's "stoi".
TEST_F(BuildOpenLRCache, AChunkSizeThatIsNoIntFailsTheBuildSayingSo) {
  const std::vector<TdsTestFeed> feeds = {{.id = "north", .locations = {town_.main_street()[0]}}};
  TdsFeedServer server(feeds);
  const TrafficManagerConfigFile config(server.Url());
  setenv("BUILD_OPENLR_CACHE_CHUNK_SIZE", "ten", 1);
  const ToolOutcome outcome = Run();
  unsetenv("BUILD_OPENLR_CACHE_CHUNK_SIZE");
  EXPECT_FALSE(outcome.succeeded);
  ASSERT_GE(outcome.messages.size(), 2u) << outcome.Log();
  // In a failed build, message 0 is the error and message 1 its reason, so the reason is looked
  // for at index 1.
  EXPECT_EQ(outcome.messages[1].text, L"invalid stoi argument");
  EXPECT_TRUE(town_.CacheRows().empty());
}

TEST_F(BuildOpenLRCache, AServiceWithoutAFeedForTheNetworkSaysSo) {
  TdsFeedServer server({{.id = "north", .locations = {town_.main_street()[0]}}});
  const TrafficManagerConfigFile config(server.Url());
  const std::filesystem::path index = server.folder() / "service" / "feed_info.tds";
  // The first text has a known version but lists no feed; the second lists one but has a higher
  // version. Both end in the same message, which names the two possible causes.
  for (const std::string& text :
       {std::string("version: 1"),
        std::string(R"(version: 2 feed_info { feed_id: "north" file_name_ff: "north_ff.tds" slice_count: 4 })")}) {
    // Overwrites the index in the server's folder, so that the next run is given this text.
    WriteTdsFile(index, "tds_proto.Feed_info_group", text);
    const ToolOutcome outcome = Run();
    EXPECT_FALSE(outcome.succeeded);
    ASSERT_GE(outcome.messages.size(), 2u) << outcome.Log();
    EXPECT_EQ(outcome.messages[1].text,
              L"Failed to get data for build OpenLR locations cache: the traffic service lists no feed over the "
              L"network, or its feed_info.tds is of a newer version")
        << text;
  }
}

TEST_F(BuildOpenLRCache, WithLoggingOnItAlsoWritesWhatItDecodedBesideTheNetwork) {
  const PrivateSettings settings;
  const ScopedSetting logging(L"Software\\KOVU\\Loomstore\\NetworkDataset", L"OpenlrCacheLogging", Json(1));
  TdsFeedServer server({{.id = "north", .locations = {town_.main_street()[0], kNoLineLocation}}});
  const TrafficManagerConfigFile config(server.Url());
  const ToolOutcome outcome = Run();
  // A location that cannot be decoded does not fail the run; it just adds nothing to the tables
  // counted below.
  ASSERT_TRUE(outcome.succeeded) << outcome.Log();
  const Ref<Workspace> workspace = town_.network()->GetWorkspace();
  for (const wchar_t* name : {L"OpenlrPoints_Streets_ND", L"OpenlrPolylines_Streets_ND", L"OpenlrRawPaths_Streets_ND"})
    EXPECT_TRUE(workspace->FindTable(name)) << ToUtf8(name);
  EXPECT_EQ(workspace->OpenTable(L"OpenlrPolylines_Streets_ND")->RowCount(), 1) << "one matched location";
  EXPECT_EQ(workspace->OpenTable(L"OpenlrPoints_Streets_ND")->RowCount(), 2) << "its two points";
}

// Does without the fixture, as its town comes with a built network. Here the network is created
// from the template and Build is never called.
TEST(BuildOpenLRCacheOfAnUnbuiltNetwork, StopsBeforeAnyFeedIsRead) {
  const TemporaryFolder folder;
  const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / "town.lms"));
  town::WriteTown(*workspace);
  const Ref<NetworkDataset> network =
      CreateNetworkDatasetFromTemplate(*workspace->OpenFeatureDataset(L"main"), ReadFile(TRAVEXOR_TOWN_TEMPLATE));
  gp::Environment environment;
  GPRZBuildOpenLRCache tool;
  const ToolOutcome outcome = RunTool(tool, {{L"in_network_dataset", network->CatalogPath()}}, environment);
  EXPECT_FALSE(outcome.succeeded);
  // One message and no summary of zeros, unlike a build that fails later on.
  ASSERT_EQ(outcome.messages.size(), 1u) << outcome.Log();
  EXPECT_EQ(outcome.messages[0].text, L"The input network dataset has not been built.");
}

}  // namespace
}  // namespace kovu::test
