/*
 * Builds small networks with chosen travel modes marked for indexing, then checks the route index
 * that the build leaves beside the database. A drawn map goes through Streets into a workspace in
 * a temporary folder, Build writes the index files, and OpenRouteIndexFiles reads them back from
 * the network's base path. Costs found by climbing the index are compared with a plain Dijkstra
 * search over the drawn map. Other tests look at the raw bytes, the build's error file and the
 * folder after a rebuild, a refused mode or a failed replacement.
 */
#include "platform/network/route_index/route_index_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <queue>
#include <set>

#include "examples/town/town.h"
#include "platform/framework/files.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/network_dataset.h"
#include "platform/network/route_index/location.h"
#include "platform/store/catalog.h"
#include "tests/support/streets/plain_dijkstra.h"
#include "tests/support/streets/streets.h"
#include "travexor/routeindex/route_index_files.h"

namespace kovu::RouteIndex {
namespace {

using test::MapPlace;
using test::Streets;
using test::TestNetwork;

/// A network in a database of its own, with the named travel modes indexed.
class IndexedNetwork {
 public:
  // The marked modes go into the schema before Build, because the build itself writes the index.
  // The caller's streets are copied first, so they stay as they were.
  IndexedNetwork(const Streets& streets, std::vector<std::wstring> indexed)
      : workspace_(CreateWorkspace(PathText(folder_.path() / "city.lms"))),
        network_(Streets(streets)
                     .Adapt([indexed](NetworkSchema& schema, Workspace&) { schema.indexed_travel_modes = indexed; })
                     .Build(workspace_)) {}

  const TestNetwork& network() const { return network_; }
  std::filesystem::path Base() const { return GetRouteIndexBasePath(*network_.network()); }

  // Gives one entry for each newline in the error file, so text after the last newline would be
  // dropped. With no error file the result is empty, the same as for an empty file.
  std::vector<std::wstring> BuildErrors() const {
    const std::filesystem::path errors = network_->BuildErrorFile();
    std::vector<std::wstring> lines;
    if (!std::filesystem::exists(errors)) return lines;
    std::wstring line;
    for (const wchar_t c : FromUtf8(ReadFile(errors))) {
      if (c != L'\n') {
        line += c;
      } else {
        lines.push_back(line);
        line.clear();
      }
    }
    return lines;
  }

 private:
  // The order of these members matters: the workspace path is made from the folder and the network
  // is built in the workspace. Destruction runs the other way, so the folder outlives both.
  TemporaryFolder folder_;
  Ref<Workspace> workspace_;
  TestNetwork network_;
};

/// From the start of edge `from` to the end of edge `to`, by searches that only climb the index: the forward one
/// through arcs that leave an edge, the backward one through arcs that arrive, both in storage 0.
double UpwardDistance(const RouteIndexFiles& index, uint32_t weight, uint32_t from, uint32_t to) {
  // Takes three steps: climb from each end, then join the two climbs. For edge a of weight 2, edge
  // b of weight 3 and an arc of cost 1 from a to b, forward gives a 2 and b 2+1+3=6, while
  // backward gives b 0 and a 0+1+3=4. Meeting at a or at b gives 6 either way, so the weight of
  // the meeting edge is counted once.
  const auto edge_weight = [&](uint32_t edge) { return index.get_element_weight(kEdge, edge, weight); };
  const auto climb = [&](uint32_t start, double first, uint32_t direction) {
    std::map<uint32_t, double> best{{start, first}};
    using Entry = std::pair<double, uint32_t>;
    // With std::greater the cheapest entry comes out first; the default order would give the
    // dearest.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    queue.push({first, start});
    AdjacencyRequest request;
    // Just the first of the three places asks for a weight, so the loop below reads place 0 of the
    // record's costs and neighbour weights.
    request.weightIds = {weight, kNone, kNone};
    request.direction = direction;
    std::vector<AdjacencyRecord> records;
    while (!queue.empty()) {
      const auto [cost, edge] = queue.top();
      queue.pop();
      // An edge is queued again when a cheaper way to it turns up, and its older entry stays in
      // the queue. This skips that older entry.
      if (cost > best[edge]) continue;
      index.GetAdjacencyRecords(edge, request, records);
      for (const AdjacencyRecord& record : records) {
        // Forward a cost runs to the end of the edge reached; backward from the end of the edge left.
        const double next = cost + record.cost[0] + (direction == 1 ? record.neighbourWeight[0] : edge_weight(edge));
        // Edges that cannot be reached stay out of the map, so they cannot serve as a meeting
        // point.
        if (next >= kImpassable) continue;
        if (const auto found = best.find(record.neighbour); found == best.end() || next < found->second) {
          best[record.neighbour] = next;
          queue.push({next, record.neighbour});
        }
      }
    }
    return best;
  };
  // The forward climb starts with the whole weight of its edge and the backward climb with 0, as
  // costs are measured to the end of an edge.
  const std::map<uint32_t, double> forward = climb(from, edge_weight(from), 1);
  const std::map<uint32_t, double> backward = climb(to, 0, 2);
  double result = kImpassable;
  // All the edges that both climbs reached are tried, since the best meeting edge need not be the
  // cheapest in either one. With none in common the result stays kImpassable.
  for (const auto& [edge, cost] : forward) {
    if (const auto meet = backward.find(edge); meet != backward.end()) result = std::min(result, cost + meet->second);
  }
  return result;
}

/// The whole of a street in one direction: from its start to its end.
std::pair<MapPlace, MapPlace> WholeStreet(int street, bool along) {
  // Along the street the places are 0.0 then 1.0, against it 1.0 then 0.0. Exactly one of the two
  // flags is set, and both ends carry the same pair.
  const MapPlace start{-1, street, along ? 0.0 : 1.0, along, !along};
  const MapPlace end{-1, street, along ? 1.0 : 0.0, along, !along};
  return {start, end};
}

TEST(RouteIndexWriter, ClimbingTheIndexFromBothEndsGivesEveryShortestPath) {
  const IndexedNetwork town(Streets(R"(
      A---B---C---D
      |   |   |   |
      E---F---G---H
      |       |
      I---J---K)")
                                .OneWay("BC")
                                .OneWay("HG")
                                .BanTurn("FGC")
                                .TurnMinutes("EFB", 2.5)
                                .Minutes("JK", 4)
                                .NoUTurns(),
                            {L"Driving Time", L"Driving Distance"});
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  // The message is evaluated only when the assertion fails, so messages may be empty after a
  // successful open.
  ASSERT_TRUE(OpenRouteIndexFiles(index, town.Base(), messages)) << messages.front();
  EXPECT_EQ(index.build_time(), town.network()->BuildHash());
  ASSERT_EQ(index.travel_modes().size(), 2U);
  EXPECT_EQ(index.travel_modes()[1].travel_mode.name, L"Driving Distance");
  const IndexedTravelMode& time = index.travel_modes()[0];
  ASSERT_EQ(time.weightIds.size(), 2U);  // Minutes, which is also its time, then Meters
  EXPECT_EQ(time.attributeIds[1], static_cast<uint64_t>(town.network().AttributeId(L"Meters")));
  // Without shortcuts the comparison below would say nothing about their costs.
  EXPECT_GT(index.Count(kShortcut), 0U);

  const test::StreetMap& map = town.network().map();
  test::MapRules rules;
  // Has to agree with NoUTurns above, or the two searches would answer different questions.
  rules.u_turns = 0;
  const Graph& graph = town.network()->graph();
  int compared = 0;
  for (int from = 0; from < static_cast<int>(map.streets.size()); ++from) {
    for (int to = 0; to < static_cast<int>(map.streets.size()); ++to) {
      // Leaves out a street paired with itself, in both directions.
      if (from == to) continue;
      for (const bool from_along : {true, false}) {
        for (const bool to_along : {true, false}) {
          // A place half way along belongs to one street, whereas a place at its end would be
          // shared with the streets that meet there.
          const Edge from_edge = town.network().EdgeOf(MapPlace{-1, from, 0.5});
          const Edge to_edge = town.network().EdgeOf(MapPlace{-1, to, 0.5});
          // The index numbers its edges in an order of its own, which the id map translates.
          const auto index_edge = [&](Arc arc) {
            return index.id_map().IndexEdge(
                GetDirectedEdgeKey(index.id_map(), graph.EdgeOf(arc) + 1, !graph.IsAgainst(arc)));
          };
          // EdgeOf gives one arc of the street; the arc for travel the other way is its opposite
          // in the graph.
          const uint32_t from_arc = index_edge(from_along ? from_edge.arc() : graph.opposite[from_edge.arc()]);
          const uint32_t to_arc = index_edge(to_along ? to_edge.arc() : graph.opposite[to_edge.arc()]);
          // From the start of one street to the end of the other, both costs included, which is
          // the same span that UpwardDistance measures.
          const std::optional<test::MapAnswer> expected =
              test::PlainDijkstra(map, rules, WholeStreet(from, from_along).first, WholeStreet(to, to_along).second);
          const double found = UpwardDistance(index, static_cast<uint32_t>(time.weightIds[0]), from_arc, to_arc);
          if (!expected) {
            EXPECT_GE(found, kImpassable) << from << " " << to;
          } else {
            // The tolerance grows with the cost: at a cost of 9 it is 0.001, and near 0 it is
            // 0.0001.
            EXPECT_NEAR(found, expected->cost, 1e-4 * (1 + expected->cost)) << from << " " << to;
          }
          ++compared;
        }
      }
    }
  }
  // Guards against loops that compare next to nothing. Each ordered pair of streets gives four
  // comparisons, so five streets would give 80 and six would give 120.
  EXPECT_GT(compared, 100);
}

TEST(RouteIndexWriter, NumbersEdgesByRankWritesEvenCostsOnceAndTheSameBytesOnARebuild) {
  IndexedNetwork town(Streets(R"(
      A---B---C---D
      |   |   |   |
      E---F---G---H)")
                          .OneWay("BC")
                          .Minutes("FG", 3),
                      {L"Driving Time"});
  const auto files = [&] {
    std::map<std::string, std::string> bytes;
    for (const char* extension : {".tix", ".iix", ".eix", ".wix", ".aix.0", ".aix.1", ".lix", ".pix", ".graph.iperm"})
      bytes[extension] = ReadFile(RouteIndexFile(town.Base(), extension));
    return bytes;
  };
  const std::map<std::string, std::string> first = files();
  {
    // The reader lives in a block of its own, so it is gone before the rebuild below replaces the
    // files it reads.
    RouteIndexFiles index;
    std::vector<std::wstring> messages;
    ASSERT_TRUE(OpenRouteIndexFiles(index, town.Base(), messages)) << messages.front();
    // Strictly rising ranks also mean that no two edges share one.
    for (uint32_t edge = 1; edge < index.Count(kEdge); ++edge)
      EXPECT_LT(index.get_edge_rank(edge - 1), index.get_edge_rank(edge)) << edge;
    // No junction costs anything, so the junctions' costs are one constant (varies flag 0) for each weight; the edges'
    // vary.
    const std::string& weights = first.at(".wix");
    uint64_t weight_count;
    // Copied out byte by byte, because the string's buffer holds no uint64_t object to read
    // through a pointer.
    std::memcpy(&weight_count, weights.data() + 16, sizeof weight_count);
    ASSERT_GT(weight_count, 0U);
    for (uint64_t weight = 0; weight < weight_count; ++weight) {
      // The entry of a weight takes 32 bytes from offset 56, with the junctions' part first and
      // the edges' part 8 bytes on. For weight 1 the two flags are at 56+32+4=92 and
      // 56+32+8+4=100.
      EXPECT_EQ(weights[56 + 32 * weight + 4], 0) << weight;
      EXPECT_EQ(weights[56 + 32 * weight + 8 + 4], 1) << weight;
      EXPECT_EQ(index.get_element_weight(kJunction, 0, static_cast<uint32_t>(weight)), 0.0);
    }
  }
  town.network()->Build();
  const std::map<std::string, std::string> second = files();
  // Bound by value, so blanking bytes below changes a copy and leaves the map alone.
  for (auto [extension, bytes] : first) {
    std::string again = second.at(extension);
    // All but the travel-mode file's build time, which is the new build's hash.
    if (extension == ".tix") {
      ASSERT_GE(bytes.size(), 24U);
      // Eight bytes give way to eight zeros, so the length stays the same and a difference in size
      // would still show.
      bytes.replace(16, 8, 8, '\0');
      again.replace(16, 8, 8, '\0');
    }
    // Compared inside EXPECT_TRUE, so a failure prints the extension and not the binary contents.
    EXPECT_TRUE(bytes == again) << extension;
  }
}

TEST(RouteIndexWriter, RefusesAModeThatAvoidsAndStillBuilds) {
  const IndexedNetwork town(Streets(R"(
      A---B---C)")
                                .Adapt([](NetworkSchema& schema, Workspace&) {
                                  TravelModeSettings& mode = schema.travel_modes[0];
                                  mode.restrictions.push_back(L"Toll");
                                }),
                            {L"Driving Time", L"Driving Distance"});
  // Contains lets the error file hold other lines beside this one.
  EXPECT_THAT(town.BuildErrors(),
              ::testing::Contains(L"The travel mode \"Driving Time\" cannot be indexed: it avoids or prefers elements "
                                  L"by \"Toll\", and the route index has no place for that cost."));
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  ASSERT_TRUE(OpenRouteIndexFiles(index, town.Base(), messages));
  // The refused mode leaves no empty place behind: the other mode, second in the list above, comes
  // first in the index.
  ASSERT_EQ(index.travel_modes().size(), 1U);
  EXPECT_EQ(index.travel_modes()[0].travel_mode.name, L"Driving Distance");
}

TEST(RouteIndexWriter, ARebuildReplacesTheIndexAndNoMarkedModeWritesNothing) {
  IndexedNetwork town(Streets(R"(
      A---B---C)"),
                      {L"Driving Distance"});
  const std::filesystem::path tix = RouteIndexFile(town.Base(), ".tix");
  ASSERT_TRUE(std::filesystem::exists(tix));
  EXPECT_EQ(town.Base().parent_path().filename(), "city.rix");
  town.network()->Build();
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  ASSERT_TRUE(OpenRouteIndexFiles(index, town.Base(), messages));
  // The index has to carry the hash of the second build, which a file left from the first would
  // not.
  EXPECT_EQ(index.build_time(), town.network()->BuildHash());

  const IndexedNetwork plain(Streets(R"(
      A---B)"),
                             {});
  // Not even the folder for the index is made when no mode is marked.
  EXPECT_FALSE(std::filesystem::exists(plain.Base().parent_path()));
}

/// Notes how many drafts of the index at `base` there are each time that it is asked whether the work may go on.
class CountingDrafts final : public TrackCancel {
 public:
  explicit CountingDrafts(std::filesystem::path base) : base_(std::move(base)) {}

  // Always answers true, so the build runs to its end. The files are counted before the lock is
  // taken, and the lock guards just the set, which may be filled from several threads.
  bool Continue() override {
    size_t drafts = 0;
    for (const std::string_view extension : kRouteIndexExtensions)
      drafts += std::filesystem::exists(RouteIndexDraftFile(base_, extension)) ? 1 : 0;
    const std::scoped_lock lock(mutex_);
    seen_.insert(drafts);
    return true;
  }
  std::set<size_t> seen() const {
    const std::scoped_lock lock(mutex_);
    return seen_;
  }

 private:
  std::filesystem::path base_;
  mutable std::mutex mutex_;
  std::set<size_t> seen_;
};

// The writer looks at the cancel before each file of the index too, so that a cancel does not wait for a large index
// to be written whole.
TEST(RouteIndexWriter, LooksAtTheCancelBeforeEachFile) {
  IndexedNetwork town(Streets(R"(
      A---B---C)"),
                      {L"Driving Distance"});
  const auto counting = Make<CountingDrafts>(town.Base());
  town.network()->Build(counting.get());
  std::set<size_t> each;
  // Runs to the number of extensions inclusive. With three files the set would be 0, 1, 2 and 3,
  // the last seen when all drafts are written but not yet in place. A file written without a look
  // before it would leave a gap in the set.
  for (size_t drafts = 0; drafts <= std::size(kRouteIndexExtensions); ++drafts) each.insert(drafts);
  EXPECT_EQ(counting->seen(), each);
}

// The new build is in by the time its index takes the old one's place. Where it cannot, the error file says why, and no
// index is left that mixes the two builds.
TEST(RouteIndexWriter, AnIndexThatCannotBePutInPlaceIsNamedInTheErrorFileAndNoneIsLeft) {
  IndexedNetwork town(Streets(R"(
      A---B---C)"),
                      {L"Driving Distance"});
  const std::filesystem::path weights = RouteIndexFile(town.Base(), ".wix");
  // The file has to go first, since a directory cannot be made where a file stands. The directory
  // is given a child so that it is not empty, and a plain remove cannot clear it away.
  std::filesystem::remove(weights);
  std::filesystem::create_directories(weights / "in the way");
  town.network()->Build();
  // Failing to place the index does not undo the build of the network.
  EXPECT_EQ(town.network()->State(), NetworkState::kBuilt);
  EXPECT_THAT(town.BuildErrors(),
              ::testing::ElementsAre(L"The route index could not be put in place, and classic solves search without "
                                     L"one until the next build: \"" +
                                     PathText(weights) + L"\": Is a directory."));
  EXPECT_FALSE(std::filesystem::exists(RouteIndexFile(town.Base(), ".tix")));
  for (const auto& entry : std::filesystem::directory_iterator(town.Base().parent_path()))
    EXPECT_EQ(entry.path().native().find(".draft"), std::string::npos) << entry.path();
}

TEST(RouteIndexWriter, NetworksOfOneNameInADatabaseFolderAndAGeoPackageBesideItKeepTheirOwnIndexes) {
  const TemporaryFolder folder;
  const auto build = [&](const char* database, const Streets& streets) {
    return Streets(streets)
        .Adapt([](NetworkSchema& schema, Workspace&) { schema.indexed_travel_modes = {L"Driving Distance"}; })
        .Build(CreateWorkspace(PathText(folder.path() / database)));
  };
  const TestNetwork in_folder = build("town.lms", Streets(R"(
      A---B---C)"));
  const TestNetwork in_file = build("town.gpkg", Streets(R"(
      A---B)"));
  // The test depends on equal names: only the folder above the base path can then keep the two
  // indexes apart.
  ASSERT_EQ(in_folder->schema().name, in_file->schema().name);
  const std::filesystem::path folder_base = GetRouteIndexBasePath(*in_folder.network());
  const std::filesystem::path file_base = GetRouteIndexBasePath(*in_file.network());
  // The database folder loses its extension in the index folder's name and the GeoPackage keeps
  // its own. If both lost it, they would share town.rix and the same file names.
  EXPECT_EQ(folder_base.parent_path().filename(), "town.rix");
  EXPECT_EQ(file_base.parent_path().filename(), "town.gpkg.rix");
  for (const auto& [network, base] : {std::pair{&in_folder, folder_base}, std::pair{&in_file, file_base}}) {
    RouteIndexFiles index;
    std::vector<std::wstring> messages;
    ASSERT_TRUE(OpenRouteIndexFiles(index, base, messages));
    EXPECT_EQ(index.build_time(), (*network)->BuildHash());
  }
}

TEST(RouteIndexWriter, TurnsOfMoreThanTwoEdgesKeepEveryModeOutAndTheOldIndexGoes) {
  // The example town has turns of three edges.
  const TemporaryFolder folder;
  const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / "town.lms"));
  town::WriteTown(*workspace);
  const Ref<NetworkDataset> network =
      CreateNetworkDatasetFromTemplate(*workspace->OpenFeatureDataset(L"main"), ReadFile(TRAVEXOR_TOWN_TEMPLATE));
  NetworkSchema schema = network->schema();
  schema.indexed_travel_modes = {L"Walking Time"};
  // The mode has to be marked in the stored schema before Build, which decides there what to
  // index.
  network->UpdateSchema(schema);
  const std::filesystem::path base = folder.path() / "town.rix" / network->schema().name;
  std::filesystem::create_directories(base.parent_path());
  // Stands in for the index of an earlier build, at the path where this network's index would be.
  // The build must remove it although it writes none of its own.
  WriteFile(RouteIndexFile(base, ".tix"), "stale");
  network->Build();
  // The whole file is compared, so the refusal must be its only line.
  EXPECT_EQ(ReadFile(network->BuildErrorFile()),
            "The travel mode \"Walking Time\" cannot be indexed: the route index has no place for turns of more than "
            "two edges.\n");
  EXPECT_FALSE(std::filesystem::exists(RouteIndexFile(base, ".tix")));
  // The network itself is still built and has arcs to search.
  EXPECT_GT(network->graph().ArcCount(), 0U);
}

}  // namespace
}  // namespace kovu::RouteIndex
