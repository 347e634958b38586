/*
 * Builds small networks with a route index on disk and asks CheckRouteIndexUsable whether a solve
 * with given travel settings may use that index. IndexedStreets builds the network, lets a test
 * damage the files and then runs the check, which answers with a cache slot, weight ids and
 * messages. The cache outlives a single check, so tests compare slots and build times to tell
 * which build was read. The TravelModeMatch tests call the comparison of settings directly,
 * without a network or files.
 */
#include "travexor/routeindex/route_index_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <limits>
#include <map>
#include <thread>

#include "platform/framework/files.h"
#include "platform/network/network_dataset.h"
#include "platform/network/route_index/location.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/made_locale.h"
#include "tests/support/basics/stop_after.h"
#include "tests/support/streets/streets.h"
#include "travexor/routeindex/route_index_cache.h"

namespace kovu::RouteIndex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// The settings of a solve with the travel mode "Driving Time" of the test streets.
SolverTravelSettings DrivingTime() {
  SolverTravelSettings settings;
  settings.impedance = L"Minutes";
  // An accumulated attribute fits when it is the impedance, time or distance attribute of the
  // indexed mode, whatever its letter case, so "meters" in small letters does not count as a
  // difference.
  settings.accumulated = std::vector<std::wstring>{L"meters"};
  settings.restrictions = std::vector<std::wstring>{L"TurnRestriction", L"Oneway"};
  settings.u_turns = UTurnPolicy::kAlways;
  // An empty list is not the same as no list: it says that the solver has no parameter values set,
  // which fits a mode without any. A reset optional would fit no indexed mode at all.
  settings.parameters = std::vector<NetworkParameterValue>{};
  return settings;
}

/// A network in a folder of its own whose build indexed "Driving Time"; `damage` may change its files before any
/// solve opens them.
class IndexedStreets {
 public:
  explicit IndexedStreets(const std::function<void(const std::filesystem::path& base)>& damage = {},
                          std::vector<std::wstring> indexed = {L"Driving Time"})
      : network_(test::Streets(R"(
            A---B---C
                |
                D)")
                     .Adapt([&](NetworkSchema& schema, Workspace&) { schema.indexed_travel_modes = indexed; })
                     .Build(CreateWorkspace(PathText(folder_.path() / "city.lms")))) {
    // By now the build has written its index and nothing has opened it. Damage done after a first
    // successful check could stay unseen, since the cache finds an index that it holds by its key
    // and does not open the files again.
    if (damage) damage(GetRouteIndexBasePath(*network_.network()));
  }

  // With explain false an index that does not fit is refused just the same, but the messages stay
  // empty.
  RouteIndexUse Check(const SolverTravelSettings& settings = DrivingTime(), bool explain = true) const {
    return CheckRouteIndexUsable(*network_.network(), settings, explain);
  }
  NetworkDataset& network() const { return *network_.network(); }
  Workspace& workspace() const { return *network_.workspace(); }

 private:
  // Declared before network_, whose initializer puts the workspace into this folder. Members are
  // destroyed in reverse, so the network is gone before the folder is.
  TemporaryFolder folder_;
  test::TestNetwork network_;
};

void Patch(const std::filesystem::path& file, size_t at, uint64_t value, size_t size) {
  // Overwrites size bytes in place with the low bytes of the value, on a little-endian machine,
  // and keeps the file's length. Nothing checks the range, so at + size must lie within the file
  // and size must be 8 at most.
  std::string bytes = ReadFile(file);
  std::memcpy(bytes.data() + at, &value, size);
  WriteFile(file, bytes);
}

TEST(RouteIndexCheck, AFittingIndexGivesItsWeightsAndIsOpenedOnce) {
  const IndexedStreets streets;
  const RouteIndexUse use = streets.Check();
  // The first message is printed only if there is one, as front() of an empty vector is undefined.
  ASSERT_TRUE(use.usable()) << (use.messages.empty() ? L"" : use.messages.front());
  EXPECT_THAT(use.weight_ids, ElementsAre(0, 1));
  EXPECT_THAT(use.messages, IsEmpty());
  EXPECT_EQ(streets.Check().slot, use.slot);
  EXPECT_EQ(CachedRouteIndex(use.slot).build_time(), streets.network().BuildHash());
}

/// The bytes of each file in the folder of the network's route index, by name.
std::map<std::string, std::string> IndexFolder(const NetworkDataset& network) {
  // Holding the bytes rather than the names alone lets a test see a file that was rewritten, and a
  // draft left behind shows as one name too many.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(GetRouteIndexFolder(network)))
    files[entry.path().filename()] = ReadFile(entry.path());
  return files;
}

/// Runs SQL on the database of a workspace, beside the workspace's own connection.
void RunSql(const Workspace& workspace, const char* sql) {
  // The closer takes the handle once it is open, so the connection is also closed when the
  // assertion on the statement returns early. Such a return leaves this function only; the calling
  // test goes on.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(ToUtf8(workspace.Path() + L"/data.gpkg").c_str(), &db), SQLITE_OK);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(db, sqlite3_close);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
}

// The index has one place for all builds of its network. A build that is cancelled at any point, also while it writes
// its index, or that fails once its index is written, leaves the earlier index whole and in use; the next build that
// succeeds puts its own in place, and clears away the drafts of one that was killed.
TEST(RouteIndexCheck, ABuildThatIsCancelledOrFailsLeavesTheEarlierIndexInUse) {
  const IndexedStreets streets;
  NetworkDataset& network = streets.network();
  // This one never stops the build, but it counts how often the build asks. That count is the
  // number of points at which the loop below can cancel.
  const auto unstopped = Make<test::StopAfter>(std::numeric_limits<int>::max());
  network.Build(unstopped.get());
  // Taken after this second build, not after the one in the constructor, so that the hash and the
  // bytes read next belong to the same index.
  const uint32_t kept = network.BuildHash();
  const std::map<std::string, std::string> index = IndexFolder(network);
  ASSERT_EQ(index.size(), std::size(kRouteIndexExtensions));
  // Lets 0, 1, 2 and so on polls pass before it cancels, up to the last poll of a full build, so
  // each point at which a build asks is once the one that stops it.
  for (int answers = 0; answers < unstopped->polls(); ++answers) {
    EXPECT_FAILS(E_ABORT, network.Build(Make<test::StopAfter>(answers).get())) << answers;
    EXPECT_TRUE(IndexFolder(network) == index) << "cancelled after " << answers << " of " << unstopped->polls();
  }
  // The trigger is part of the database's schema, not of this connection, so it also binds the
  // workspace's own connection. The next build then fails when it inserts its record.
  RunSql(streets.workspace(),
         "CREATE TRIGGER refuse BEFORE INSERT ON travexor_records BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_NE(test::OutcomeOf([&] { network.Build(); }).code, S_OK);
  // Has to go before the last build of this test, which must succeed.
  RunSql(streets.workspace(), "DROP TRIGGER refuse");
  EXPECT_TRUE(IndexFolder(network) == index) << "failed";
  // Reads the hash through a newly opened network, so the stored record is checked and not just
  // what the object in memory holds.
  EXPECT_EQ(OpenNetworkDataset(network.CatalogPath())->BuildHash(), kept);
  // This is the first check in the test. The index is therefore opened here, from the files that
  // the cancelled and failed builds left, and does not come from the cache.
  const RouteIndexUse use = streets.Check();
  ASSERT_TRUE(use.usable()) << (use.messages.empty() ? L"" : use.messages.front());
  EXPECT_EQ(CachedRouteIndex(use.slot).build_time(), kept);

  const std::filesystem::path base = GetRouteIndexBasePath(network);
  // Two kinds of leftovers: the draft of an index file, and the temporary file that a writer had
  // begun for such a draft.
  for (const char* killed : {".wix.draft", ".tix.draft.4242-0.tmp"}) WriteFile(base.native() + killed, "half");
  network.Build();
  std::vector<std::wstring> messages;
  // Opened directly and not through the cache, so what is read is what the folder holds now.
  RouteIndexFiles rebuilt;
  ASSERT_TRUE(OpenRouteIndexFiles(rebuilt, base, messages));
  EXPECT_EQ(rebuilt.build_time(), network.BuildHash());
  EXPECT_NE(rebuilt.build_time(), kept);
  EXPECT_EQ(IndexFolder(network).size(), std::size(kRouteIndexExtensions));
}

// A process that runs on, a server or a script, reads the index of each build of its network: the index that it
// opened first would otherwise be refused as of another build until the process ends. A network object that was
// opened before the rebuild keeps reading the index of its own build.
TEST(RouteIndexCheck, AProcessThatRunsOnReadsTheIndexOfTheNetworksNextBuild) {
  const IndexedStreets streets;
  NetworkDataset& network = streets.network();
  const RouteIndexUse first = streets.Check();
  ASSERT_TRUE(first.usable()) << (first.messages.empty() ? L"" : first.messages.front());
  const uint32_t earlier = network.BuildHash();
  // Must be opened before the rebuild, because it is to carry the hash of the earlier build. Its
  // check further down asks for that build and has to get the first slot again, although the files
  // on disk are by then those of the next one.
  const Ref<NetworkDataset> opened_before = OpenNetworkDataset(network.CatalogPath());
  network.Build();
  ASSERT_NE(network.BuildHash(), earlier);

  const RouteIndexUse next = streets.Check();
  ASSERT_TRUE(next.usable()) << (next.messages.empty() ? L"" : next.messages.front());
  EXPECT_NE(next.slot, first.slot);
  EXPECT_EQ(CachedRouteIndex(next.slot).build_time(), network.BuildHash());
  EXPECT_EQ(streets.Check().slot, next.slot);

  EXPECT_EQ(CheckRouteIndexUsable(*opened_before, DrivingTime(), true).slot, first.slot);
  EXPECT_EQ(CachedRouteIndex(first.slot).build_time(), earlier);
}

TEST(RouteIndexCheck, TwoThreadsOpenAndReadOneIndexAtOnce) {
  const IndexedStreets streets;
  // The check stands inside the function that both threads run, so neither finds the index opened
  // beforehand and both may try to open it at the same time. Each thread writes to a vector of its
  // own.
  const auto read_all = [&](std::vector<double>& costs) {
    const RouteIndexUse use = streets.Check();
    const RouteIndexFiles& index = CachedRouteIndex(use.slot);
    AdjacencyRequest request;
    // Two weights are asked for; the third place is unused and holds kNone.
    request.weightIds = {use.weight_ids[0], use.weight_ids[1], kNone};
    request.weightCount = 2;
    std::vector<AdjacencyRecord> records;
    for (int round = 0; round < 200; ++round) {
      for (uint32_t edge = 0; edge < index.Count(kEdge); ++edge) {
        for (const uint64_t storage : {0, 1}) {
          request.storage = storage;
          index.GetAdjacencyRecords(edge, request, records);
          for (const AdjacencyRecord& record : records) costs.push_back(record.cost[0] + record.neighbourWeight[1]);
        }
      }
    }
  };
  std::vector<double> first;
  std::vector<double> second;
  std::thread other([&] { read_all(second); });
  read_all(first);
  other.join();
  // Without this, two threads that both read nothing would pass as equal.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

TEST(RouteIndexCheck, SaysWhyTheIndexIsNotUsed) {
  const std::wstring cannot = kCannotAccessIndexFiles;
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> damage;
    std::vector<std::wstring> indexed;
    std::vector<std::wstring> messages;
  };
  // A case without indexed modes makes the build write no index. In the others the damage names a
  // file, a byte offset and a value: the .tix file has its version at byte 0 and the build time at
  // 16, and 40 bytes of it end within the first travel mode. A damaged travel mode file has
  // messages of its own, while the other files share one.
  const Case cases[] = {
      {"no index", {}, {}, {L"This network does not have any route index files."}},
      {"stale build",
       [](const std::filesystem::path& base) { Patch(RouteIndexFile(base, ".tix"), 16, 12345, 8); },
       {L"Driving Time"},
       {L"The build time for current network does not match the build time for route index."}},
      {"old version",
       [](const std::filesystem::path& base) { Patch(RouteIndexFile(base, ".tix"), 0, 0x20000, 8); },
       {L"Driving Time"},
       {L"The index version of the network is no longer supported. Please re-index your network."}},
      {"truncated travel modes",
       [](const std::filesystem::path& base) {
         const std::filesystem::path tix = RouteIndexFile(base, ".tix");
         WriteFile(tix, ReadFile(tix).substr(0, 40));
       },
       {L"Driving Time"},
       {L"Memory_mapped_file::open(): cannot map view of file"}},
      {"missing labels",
       [](const std::filesystem::path& base) { std::filesystem::remove(RouteIndexFile(base, ".lix")); },
       {L"Driving Time"},
       {cannot}},
      {"damaged adjacencies",
       [](const std::filesystem::path& base) { Patch(RouteIndexFile(base, ".aix.0"), 8, 9, 8); },
       {L"Driving Time"},
       {cannot}},
      {"truncated weights",
       [](const std::filesystem::path& base) {
         const std::filesystem::path wix = RouteIndexFile(base, ".wix");
         const std::string bytes = ReadFile(wix);
         WriteFile(wix, bytes.substr(0, bytes.size() - 1));
       },
       {L"Driving Time"},
       {cannot}},
  };
  for (const Case& c : cases) {
    // A network in a new folder for each case, since the cache knows an index by its path and
    // build and one opened for an earlier case would hide the damage.
    const IndexedStreets streets(c.damage, c.indexed);
    const RouteIndexUse use = streets.Check();
    EXPECT_FALSE(use.usable()) << c.what;
    EXPECT_EQ(use.messages, c.messages) << c.what;
    EXPECT_THAT(streets.Check(DrivingTime(), false).messages, IsEmpty()) << c.what;
  }
}

TEST(RouteIndexCheck, SaysThatAnUnbuiltNetworkBesideAnIndexNeedsARebuild) {
  // The database's index folder is there, written for the network beside this one.
  const IndexedStreets streets;
  NetworkSchema schema = streets.network().schema();
  // The name of the junction source follows from the name of the dataset. The old one is read
  // before the schema is renamed, so that the loop can find that source and give it the name that
  // fits the new dataset.
  const std::wstring junctions = schema.SystemJunctionName();
  schema.name = L"Unbuilt_ND";
  for (NetworkSource& source : schema.sources) {
    if (source.name == junctions) source.name = schema.SystemJunctionName();
  }
  const Ref<NetworkDataset> unbuilt = CreateNetworkDataset(*streets.workspace().OpenFeatureDataset(L"main"), schema);
  // Both networks share one folder in this workspace, so the presence of the folder does not show
  // that this network has an index.
  ASSERT_EQ(GetRouteIndexFolder(*unbuilt), GetRouteIndexFolder(streets.network()));
  const RouteIndexUse use = CheckRouteIndexUsable(*unbuilt, DrivingTime(), true);
  EXPECT_FALSE(use.usable());
  EXPECT_THAT(use.messages, ElementsAre(L"The network is unbuilt, requiring a rebuild and re-index."));
}

TEST(RouteIndexCheck, ListsEveryDifferenceOfEachIndexedMode) {
  const IndexedStreets streets({}, {L"Driving Time", L"Driving Distance"});
  SolverTravelSettings settings = DrivingTime();
  settings.impedance = L"Seconds";
  settings.u_turns = UTurnPolicy::kNever;
  // "MINUTES" is accepted by both modes, as attribute names are compared without regard to case,
  // and likewise "ONEWAY" below matches "Oneway". Only "Toll" and "Height" are left to be
  // reported, next to the restriction that the settings lack.
  settings.accumulated = std::vector<std::wstring>{L"MINUTES", L"Toll"};
  settings.restrictions = std::vector<std::wstring>{L"ONEWAY", L"Height"};
  settings.parameters = std::vector<NetworkParameterValue>{{L"Height", L"Vehicle Height", Variant(4.0)}};
  const std::wstring rule(72, L'-');
  EXPECT_THAT(
      streets.Check(settings).messages,
      ElementsAre(
          L"There is no indexed travel mode matching the current travel mode, mismatches include the following: ",
          L"  Indexed travel mode 0: \"Driving Time\"",
          L"    Your U-Turn policy is \"Not Allowed\" instead of \"Allowed\".",
          L"    Your Impedance Attribute is \"Seconds\" instead of \"Minutes\".",
          L"    Your travel mode is accumulating \"Toll\", which is neither the impedance, time nor distance attribute "
          L"of the indexed travel mode.",
          L"    The indexed travel mode includes restrictions not in your travel mode: ", L"      turnrestriction",
          L"    Your travel mode includes restrictions not in the indexed travel mode: ", L"      height",
          L"    Your travel mode includes parameter \"vehicle height\" on attribute \"height\", which is not in the "
          L"indexed travel mode.",
          rule, L"  Indexed travel mode 1: \"Driving Distance\"",
          L"    Your U-Turn policy is \"Not Allowed\" instead of \"Allowed\".",
          L"    Your Impedance Attribute is \"Seconds\" instead of \"Meters\".",
          L"    Your travel mode is accumulating \"Toll\", which is neither the impedance, time nor distance attribute "
          L"of the indexed travel mode.",
          L"    The indexed travel mode includes restrictions not in your travel mode: ", L"      turnrestriction",
          L"    Your travel mode includes restrictions not in the indexed travel mode: ", L"      height",
          L"    Your travel mode includes parameter \"vehicle height\" on attribute \"height\", which is not in the "
          L"indexed travel mode.",
          rule));
}

TEST(TravelModeMatch, ReadsAUsageGivenAsTextWithAPeriodInTheLocaleOfAScriptsHost) {
  // German writes decimals with a comma. A conversion that followed the locale would stop at the
  // period of "1.3" and read 1, which would differ from the indexed 1.3.
  const test::MadeLocale german("de_DE");
  if (!german.missing().empty()) GTEST_SKIP() << german.missing();
  IndexedTravelMode indexed;
  indexed.travel_mode.name = L"Truck";
  indexed.travel_mode.impedance_attribute = L"Minutes";
  indexed.travel_mode.parameter_values = {{L"Height", L"Restriction Usage", Variant(1.3)}};
  indexed.weightIds = {3};
  SolverTravelSettings settings;
  settings.impedance = L"Minutes";
  settings.parameters = std::vector<NetworkParameterValue>{{L"Height", L"Restriction Usage", Variant(L"1.3")}};
  std::vector<uint64_t> weights;
  std::vector<uint64_t> attributes;
  std::vector<TravelModeMismatch> mismatches;
  EXPECT_TRUE(CheckIndexedTravelMode({indexed}, settings, weights, attributes, mismatches));
  EXPECT_THAT(mismatches, IsEmpty());
  EXPECT_THAT(weights, ElementsAre(3));
}

TEST(TravelModeMatch, ComparesParameterValuesByTheirTexts) {
  IndexedTravelMode indexed;
  indexed.travel_mode.name = L"Truck";
  indexed.travel_mode.impedance_attribute = L"Minutes";
  indexed.travel_mode.parameter_values = {{L"Height", L"Restriction Usage", Variant(5.0)},
                                          {L"Height", L"Vehicle Height", Variant(1.5)},
                                          {L"Height", L"Ferry", Variant(true)},
                                          {L"Toll", L"Note", Variant(L"A")}};
  indexed.weightIds = {3};
  indexed.attributeIds = {1};
  SolverTravelSettings settings;
  settings.impedance = L"MINUTES";
  // As a restriction usage the text "5.0004" passes for 5.0, so no message names it. The other
  // three values differ and are reported, among them the text "a" against "A": names ignore letter
  // case, text values do not.
  settings.parameters = std::vector<NetworkParameterValue>{{L"height", L"restriction usage", Variant(L"5.0004")},
                                                           {L"Height", L"Vehicle Height", Variant(1.6)},
                                                           {L"Height", L"Ferry", Variant(false)},
                                                           {L"Toll", L"Note", Variant(L"a")}};
  std::vector<uint64_t> weights;
  std::vector<uint64_t> attributes;
  std::vector<TravelModeMismatch> mismatches;
  EXPECT_FALSE(CheckIndexedTravelMode({indexed}, settings, weights, attributes, mismatches));
  ASSERT_EQ(mismatches.size(), 1U);
  // The messages come in the order of the attribute and parameter names in small letters, not in
  // the order of the settings: "ferry" stands before "vehicle height", although it was given after
  // it.
  EXPECT_THAT(mismatches[0].messages,
              ElementsAre(L"    For the attribute \"height\" on the parameter \"ferry\", your travel mode value is "
                          L"False, while the indexed travel mode value is True.",
                          L"    For the attribute \"height\" on the parameter \"vehicle height\", your travel mode "
                          L"value is 1.6, while the indexed travel mode value is 1.5.",
                          L"    For the attribute \"toll\" on the parameter \"note\", your travel mode value is "
                          L"\"a\", while the indexed travel mode value is \"A\"."));

  // Without differences the first fitting mode's ids are taken; a solver without parameter values fits none.
  settings.parameters = std::vector<NetworkParameterValue>{};
  indexed.travel_mode.parameter_values = {};
  IndexedTravelMode other = indexed;
  other.weightIds = {7};
  EXPECT_TRUE(CheckIndexedTravelMode({indexed, other}, settings, weights, attributes, mismatches));
  EXPECT_THAT(weights, ElementsAre(3));
  settings.parameters.reset();
  // The results of the call before are cleared: the weights held 3 and are now empty. No mismatch
  // is listed either, so a caller cannot tell this refusal from the list.
  EXPECT_FALSE(CheckIndexedTravelMode({indexed}, settings, weights, attributes, mismatches));
  EXPECT_THAT(mismatches, IsEmpty());
  EXPECT_THAT(weights, IsEmpty());

  TravelModeSettings mode = indexed.travel_mode;
  mode.name = L"Same";
  // Neither the mode's name nor the weight ids count in this comparison, so both modes fit and
  // "Truck" is answered once for each. A time attribute that differs is enough to fit none.
  EXPECT_THAT(FindCompatibleIndexedTravelModes({indexed, other}, mode), ElementsAre(L"Truck", L"Truck"));
  mode.time_attribute = L"Seconds";
  EXPECT_THAT(FindCompatibleIndexedTravelModes({indexed}, mode), IsEmpty());
}

}  // namespace
}  // namespace kovu::RouteIndex
