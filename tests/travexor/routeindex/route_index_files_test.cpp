/*
 * Opens route index files from a temporary folder and checks what the readers built on them hand
 * out or refuse. The tests keep a set of files in memory, copy it and patch single fields, so a
 * case differs from the intact fixture just where it says so. They climb from mapped ranges to the
 * opened index and its id map, then to adjacency records, the arc reader measured against those
 * records, and the barrier table, view and search. Offsets and expected numbers are those of the
 * fixture's small index, so a change to its layout has to be followed here.
 */
#include "travexor/routeindex/route_index_files.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "platform/framework/files.h"
#include "platform/network/route_index/location.h"
#include "tests/support/route_index/index_fixture.h"
#include "travexor/routeindex/arc_reader.h"
#include "travexor/routeindex/index_steps.h"
#include "travexor/routeindex/point_to_point_search.h"
#include "travexor/routeindex/single_costs.h"

namespace kovu::RouteIndex {
namespace {

using test::FixtureIndexFiles;
using test::IndexFileSet;
using ::testing::ElementsAre;

constexpr double kImp = kImpassable;

class IndexFolder : public ::testing::Test {
 protected:
  /// Replaces whatever an earlier case wrote.
  std::filesystem::path Write(const IndexFileSet& files) {
    // A set made by Without lacks a file. If the folder were not emptied first, the file of an
    // earlier set would still be found in its place.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) std::filesystem::remove(entry);
    test::WriteIndexFiles(files, base_);
    return base_;
  }
  /// Opens the set, and answers the one message when it fails.
  std::wstring OpenFailure(const IndexFileSet& files) {
    // Local, so whatever was opened is released when the function returns. The test that counts
    // open files relies on this.
    RouteIndexFiles index;
    std::vector<std::wstring> messages;
    if (OpenRouteIndexFiles(index, Write(files), messages)) return L"opened";
    EXPECT_EQ(messages.size(), 1U);
    return messages.empty() ? L"" : messages.front();
  }

  TemporaryFolder folder_;
  std::filesystem::path base_ = folder_.path() / "Streets_ND";
};

// Gives the low bytes of the value in the machine's order: on a little-endian machine Bytes(5, 4)
// is 05 00 00 00. The size may be 8 at most, as that is all the value holds.
std::string Bytes(uint64_t value, int size) {
  std::string bytes(size, '\0');
  std::memcpy(bytes.data(), &value, size);
  return bytes;
}

TEST(MemoryMappedFile, MapsAnyOffsetChecksTheRangeAndCloses) {
  TemporaryFolder folder;
  const auto path = folder.path() / "bytes";
  std::string content(3 * Memory_mapped_file::Granularity() + 100, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  WriteFile(path, content);
  // 4464 is no multiple of a page size, while the system maps files from page boundaries only. The
  // mapping therefore has to begin before the offset, and data() has to point past its beginning.
  const uint64_t offset = Memory_mapped_file::Granularity() + 4464;

  Memory_mapped_file file(path, offset, 8);
  EXPECT_EQ(std::memcmp(file.data(), content.data() + offset, 8), 0);
  // A file that is already open refuses a second open; reopen is the call that replaces the
  // mapping.
  EXPECT_THROW(file.open(path, 0, 1), IndexError);
  // A length of 0 stands for everything up to the end of the file, as the size on the next line
  // shows.
  EXPECT_EQ(*file.reopen(path, offset, 0), static_cast<std::byte>(content[offset]));
  EXPECT_EQ(file.size(), content.size() - offset);
  file.reopen(path, content.size(), 0);  // an empty range at the very end
  EXPECT_EQ(file.size(), 0U);

  const auto failure = [&](uint64_t at, uint64_t length) {
    try {
      Memory_mapped_file(path, at, length);
    } catch (const IndexError& error) {
      return std::string(error.what());
    }
    return std::string("mapped");
  };
  // The range begins inside the file, but its last four bytes lie past the end.
  EXPECT_EQ(failure(content.size() - 4, 8), "Memory_mapped_file::open(): cannot map view of file");
  EXPECT_EQ(failure(content.size() + 1, 0), "Memory_mapped_file::open(): cannot map view of file");
  // Offset plus length wraps round to 3 in 64 bits. A check that adds the two and compares the sum
  // with the file's size would let this through.
  EXPECT_EQ(failure(8, UINT64_MAX - 4), "Memory_mapped_file::open(): cannot map view of file");
  try {
    Memory_mapped_file(folder.path() / "missing", 0, 0);
    ADD_FAILURE();
  } catch (const IndexError& error) {
    EXPECT_STREQ(error.what(), "Memory_mapped_file::open(): cannot open file");
  }
}

TEST(MemoryMappedFile, RefusesWhatIsNotAPlainFileWithoutWaitingOnIt) {
  TemporaryFolder folder;
  const auto pipe = folder.path() / "Streets_ND.lix";
  // Opening a pipe for reading normally waits until someone opens it for writing, and here nobody
  // does. An index file replaced by a pipe would thus hang a solve if the open were a plain one.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_directory(folder.path() / "Streets_ND.wix");
  for (const std::filesystem::path& path : {pipe, folder.path() / "Streets_ND.wix"}) {
    SCOPED_TRACE(path.filename().string());
    auto refusal = std::async(std::launch::async, [&] {
      try {
        Memory_mapped_file(path, 0, 0);
      } catch (const IndexError& error) {
        return std::string(error.what());
      }
      return std::string("mapped");
    });
    // The open runs in another thread so that the test can give up waiting. If it does hang, the
    // pipe is opened for writing below; otherwise get() would wait for ever.
    if (refusal.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the open waited for a writer";
      ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));  // lets it go on
    }
    EXPECT_EQ(refusal.get(), "Memory_mapped_file::open(): cannot create file mapping");
  }
}

TEST(RouteIndexLocation, CutsAFileDatabasePathAtTheLastDotOfTheWholePath) {
  struct Case {
    std::wstring_view path;
    WorkspaceKind kind;
    std::wstring_view folder_text;
  };
  // A file database loses what follows the last dot, even when that dot is in a folder's name:
  // D:\a.b\c becomes D:\a.rix. A mobile database keeps its whole name and gets the ending added.
  // For a folder, the index folder lies inside and bears the network's name, with one separator
  // whether or not the path ends in one.
  const Case cases[] = {
      {L"/data/city.lms", WorkspaceKind::kFileDatabase, L"/data/city.rix"},
      {L"D:\\a.b\\c", WorkspaceKind::kFileDatabase, L"D:\\a.rix"},
      {L"/data", WorkspaceKind::kFileDatabase, L"/data.rix"},
      {L"/data/city.gpkg", WorkspaceKind::kMobileDatabase, L"/data/city.gpkg.rix"},
      {L"/data/city.loomstore", WorkspaceKind::kMobileDatabase, L"/data/city.loomstore.rix"},
      {L"/data/shapes", WorkspaceKind::kFolder, L"/data/shapes/N.rix"},
      {L"/data/shapes/", WorkspaceKind::kFolder, L"/data/shapes/N.rix"},
      {L"D:\\data\\shapes\\", WorkspaceKind::kFolder, L"D:\\data\\shapes\\N.rix"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RouteIndexFolderText(c.path, c.kind, L"N"), c.folder_text) << std::wstring(c.path);
  EXPECT_EQ(RouteIndexBasePathText(L"/data/city.lms", WorkspaceKind::kFileDatabase, L"N"), L"/data/city.rix/N");
  // The extension is added to the name and replaces nothing, which matters for names and
  // extensions that contain dots themselves.
  EXPECT_EQ(RouteIndexFile(ToPath(L"/x/city.rix/N"), ".aix.1"), std::filesystem::path("/x/city.rix/N.aix.1"));
}

// A network whose name is as long as its index files can bear still has room for their drafts. The drafts of a build
// that was killed go, also the draft that a file's writer left of one, but not those of a network whose name begins the
// same.
TEST(RouteIndexLocation, DraftsOfALongNameFitAndAreClearedAway) {
  const TemporaryFolder folder;
  // With ".graph.iperm" a name of 240 letters comes to 252 bytes, and common file systems allow
  // 255. A further ".draft" would make 258, so the draft's name cannot simply be the file's name
  // with that added.
  const std::filesystem::path base = folder.path() / std::string(240, 'n');
  // Differs from the first name in its last letter only. Draft names that were cut short without
  // regard to the rest would be the same for both networks, and clearing one would take the
  // other's drafts.
  const std::filesystem::path other = folder.path() / (std::string(239, 'n') + "m");
  for (const std::string_view extension : kRouteIndexExtensions) {
    WriteFile(RouteIndexDraftFile(base, extension), "half");
    WriteFile(RouteIndexDraftFile(other, extension), "theirs");
  }
  // As a writer of the process 4242 names its first draft.
  for (const std::filesystem::path& each : {base, other})
    for (const std::string_view extension : {".tix", ".graph.iperm"})
      WriteFile(PathBeside(RouteIndexDraftFile(each, extension), ".4242-0.tmp"), each == base ? "half" : "theirs");
  RemoveRouteIndexDrafts(base);
  size_t left = 0;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder.path())) {
    EXPECT_EQ(ReadFile(entry.path()), "theirs") << entry.path();
    ++left;
  }
  // What stays is the other network's: one draft for each extension, and the two files that a
  // writer had begun.
  EXPECT_EQ(left, std::size(kRouteIndexExtensions) + 2);
}

TEST_F(IndexFolder, OpensTheFixtureAndReadsItsHeaders) {
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  ASSERT_TRUE(OpenRouteIndexFiles(index, Write(FixtureIndexFiles()), messages));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(index.build_time(), 0x34567890U);
  ASSERT_EQ(index.travel_modes().size(), 1U);
  const IndexedTravelMode& mode = index.travel_modes()[0];
  EXPECT_EQ(mode.travel_mode.name, L"Fahren \u00FCber Land");
  EXPECT_EQ(mode.travel_mode.impedance_attribute, L"Minutes");
  EXPECT_THAT(mode.weightIds, ElementsAre(0, 1));
  EXPECT_THAT(mode.attributeIds, ElementsAre(1, 3));

  EXPECT_EQ(index.Count(kJunction), 2U);
  EXPECT_EQ(index.Count(kShortcut), 3U);
  EXPECT_EQ(index.get_node_data(1), 2U);
  EXPECT_EQ(index.get_edge_data(3), 0x40);
  EXPECT_EQ(index.EdgeClass(1), 1U);
  // The top bit is masked out, so the comparison covers the other 63: 2 in the upper half and 0 in
  // the lower.
  EXPECT_EQ(index.get_turn_data(0) & 0x7FFFFFFFFFFFFFFF, uint64_t{2} << 32);
  EXPECT_EQ(index.get_edge_rank(0), 3U);
  EXPECT_EQ(index.get_element_weight(kJunction, 0, 0), 0.5);
  EXPECT_EQ(index.get_element_weight(kEdge, 2, 0), 3.0);
  EXPECT_EQ(index.get_element_weight(kEdge, 3, 1), 10.0);  // a constant
  // Not a cost but a reference: the top bit is set and the rest is 2, the number of a path weight.
  // That path weight costs 9 in direction 1, as the next line reads.
  EXPECT_EQ(index.get_element_weight({kShortcut, 2}, 0), 0x80000002U);
  EXPECT_EQ(index.get_path_weight_for_label(1, 0, 2), 9.0F);
  EXPECT_EQ(index.get_path_weight_for_label(0, 1, 1), 3.0F);
}

TEST_F(IndexFolder, AccessorsRefuseWhatIsNotThere) {
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  ASSERT_TRUE(OpenRouteIndexFiles(index, Write(FixtureIndexFiles()), messages));
  const auto text = [](const auto& read) {
    try {
      read();
    } catch (const IndexError& error) {
      return std::string(error.what());
    }
    return std::string("read");
  };
  // The ids here and in the next lines are one past the last: the fixture has junctions 0 and 1,
  // edges 0 to 3, the turn 0 and shortcuts 0 to 2. A comparison that let an id equal to the count
  // through would show.
  EXPECT_EQ(text([&] { index.get_node_data(2); }), "get_node_data invalid node_id");
  EXPECT_EQ(text([&] { index.get_edge_data(4); }), "get_edge_data invalid edge_id");
  EXPECT_EQ(text([&] { index.get_turn_data(1); }), "get_turn_data invalid turn_id");
  EXPECT_EQ(text([&] { index.get_element_weight({kShortcut, 3}, 0); }), "get_element_weight invalid element_id");
  EXPECT_EQ(text([&] { index.get_adjacencies({kEdge, 4}, 0); }), "get_adjacencies invalid element_id");
  // Turn 0 exists, but labels have only the levels 0 and 1. The next line has a level that exists
  // and a turn that does not.
  EXPECT_EQ(text([&] { index.get_element_label({kTurn, 0}, 2); }), "get_element_label element does not exist");
  EXPECT_EQ(text([&] { index.get_element_label({kTurn, 1}, 0); }), "get_element_label element does not exist");
  // Path weight number 0 is refused. Number 2 exists for weight 0 but is past the end for weight
  // 1, so the limit has to be that of the weight asked for.
  EXPECT_EQ(text([&] { index.get_path_weight_for_label(0, 0, 0); }), "get_path_weight_for_label invalid element id");
  EXPECT_EQ(text([&] { index.get_path_weight_for_label(0, 1, 2); }), "get_path_weight_for_label invalid element id");
  EXPECT_EQ(text([&] { GetDirectedEdgeKey(index.id_map(), 3, true); }),
            "The input network_edge_id value is too large!");
}

TEST_F(IndexFolder, LabelsComeFromTheirKindsSectionAndLevel) {
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  ASSERT_TRUE(OpenRouteIndexFiles(index, Write(FixtureIndexFiles()), messages));
  // Edge 2 has another label on each level, and the kinds below have values that differ as well,
  // so reading the wrong section or level gives a wrong number.
  EXPECT_EQ(index.get_element_label({kEdge, 2}, 0), 4);
  EXPECT_EQ(index.get_element_label({kEdge, 2}, 1), 1);
  EXPECT_EQ(index.get_element_label({kShortcut, 1}, 1), 2);
  EXPECT_EQ(index.get_element_label({kJunction, 1}, 0), 5);
  EXPECT_EQ(index.get_element_label({kTurn, 0}, 1), 6);
}

TEST_F(IndexFolder, IdMapTranslatesBothWays) {
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  ASSERT_TRUE(OpenRouteIndexFiles(index, Write(FixtureIndexFiles()), messages));
  const Memory_mapped_id_map& map = index.id_map();
  // Against an edge the key is E + 1 + EID, here 3 + 2 = 5, and this is the largest key there is.
  EXPECT_EQ(GetDirectedEdgeKey(map, 2, false), 5U);  // 2E + 1
  EXPECT_EQ(map.IndexEdge(GetDirectedEdgeKey(map, 1, false)), 1U);
  EXPECT_EQ(map.IndexJunction(2), 1U);
  EXPECT_EQ(map.NetworkJunction(0), 1U);
  EXPECT_EQ(map.IndexTurn(1), 0U);
  EXPECT_EQ(map.NetworkTurn(0), 1U);
  EXPECT_THROW(map.NetworkTurn(1), IndexError);  // past the largest turn that has a network turn
  const NetworkEdgeOf along = SplitEdgeKey(map, map.EdgeKey(2));
  EXPECT_TRUE(along.along);
  EXPECT_EQ(along.eid, 2U);
  const NetworkEdgeOf against = SplitEdgeKey(map, map.EdgeKey(1));
  EXPECT_FALSE(against.along);
  EXPECT_EQ(against.eid, 1U);
  EXPECT_EQ(SplitEdgeKey(map, 3).eid, 0U);  // E + 1 is edge 0 against
}

std::vector<AdjacencyRecord> Records(const RouteIndexFiles& index, uint32_t edge, AdjacencyRequest request) {
  std::vector<AdjacencyRecord> records;
  index.GetAdjacencyRecords(edge, request, records);
  return records;
}

TEST_F(IndexFolder, AdjacencyRecordsSplitLabelledViasAndDropWhatIsImpassable) {
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  ASSERT_TRUE(OpenRouteIndexFiles(index, Write(FixtureIndexFiles()), messages));
  AdjacencyRequest both;
  // Costs are answered in three places. Those from weightCount on are not read and stay
  // impassable, which is why the expected triples end in kImp.
  both.weightIds = {0, 1, kNone};
  both.weightCount = 2;

  const std::vector<AdjacencyRecord> all = Records(index, 0, both);
  ASSERT_EQ(all.size(), 4U);  // the arc to the impassable edge 3 is left out
  EXPECT_EQ(all[0].viaKind, kJunction);
  EXPECT_EQ(all[0].viaId, 0U);
  EXPECT_EQ(all[0].neighbour, 1U);
  EXPECT_THAT(all[0].cost, ElementsAre(0.5, 0.0, kImp));
  EXPECT_THAT(all[0].neighbourWeight, ElementsAre(2.0, 10.0, kImp));
  EXPECT_EQ(all[0].transitionLabel, 5);
  EXPECT_EQ(all[0].neighbourLabel, 0);
  // Shortcut 0 refers to path weights: direction 1 first, then direction 0.
  EXPECT_EQ(all[1].viaKind, kShortcut);
  EXPECT_EQ(all[1].viaId, kNone);
  EXPECT_EQ(all[1].shortcutId, 0U);
  EXPECT_EQ(all[1].flag, 1);
  EXPECT_EQ(all[1].transitionLabel, 1);
  EXPECT_THAT(all[1].cost, ElementsAre(6.0, 8.0, kImp));
  EXPECT_EQ(all[2].transitionLabel, 0);
  EXPECT_THAT(all[2].cost, ElementsAre(4.0, 3.0, kImp));
  EXPECT_EQ(all[2].neighbourLabel, 4);
  // Shortcut 1 is plain for the first weight, and its second weight's reference is read in direction 0.
  EXPECT_EQ(all[3].flag, 0);
  EXPECT_EQ(all[3].shortcutId, 1U);
  EXPECT_EQ(all[3].transitionLabel, 5);
  EXPECT_THAT(all[3].cost, ElementsAre(7.0, 3.0, kImp));

  AdjacencyRequest leaving = both;
  leaving.direction = 1;
  EXPECT_EQ(Records(index, 0, leaving).size(), 3U);
  AdjacencyRequest labelled = both;
  labelled.labelledOnly = 1;
  const auto only = Records(index, 0, labelled);
  ASSERT_EQ(only.size(), 1U);
  EXPECT_EQ(only[0].shortcutId, 1U);

  // Shortcut 2's direction 0 is impassable: only its direction 1 record.
  const auto one_way = Records(index, 1, both);
  ASSERT_EQ(one_way.size(), 1U);
  EXPECT_EQ(one_way[0].transitionLabel, 1);
  EXPECT_EQ(one_way[0].cost[0], 9.0);

  // Edge 2's impassable junction never shows; its impassable turn only when asked for.
  EXPECT_TRUE(Records(index, 2, both).empty());
  AdjacencyRequest keep = both;
  keep.keepImpassable = 1;
  const auto kept = Records(index, 2, keep);
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(kept[0].viaKind, kTurn);
  EXPECT_EQ(kept[0].cost[0], kImp);
  EXPECT_EQ(kept[0].cost[1], 1.0);

  // The last edge reads to the end of the entries; storage 1 holds nothing.
  EXPECT_EQ(Records(index, 3, both).size(), 1U);
  AdjacencyRequest down = both;
  down.storage = 1;
  EXPECT_TRUE(Records(index, 0, down).empty());
  // With no weight to price nothing is handed out, not even the via elements and neighbours.
  AdjacencyRequest none = both;
  none.weightCount = 0;
  EXPECT_TRUE(Records(index, 0, none).empty());
}

/// Nothing of the network is asked for: the arcs come from the files alone.
class NoNetwork final : public RI_network_helper {
 public:
  explicit NoNetwork(const RouteIndexFiles& index) : RI_network_helper(index.id_map(), {0, 1}, {1, 2}) {}
  double GetElementWeight(uint32_t, uint32_t, uint32_t) const override { return 0; }
  double GetTurnWeight(uint32_t, uint32_t, uint32_t) const override { return 0; }
  uint32_t GetEndJunction(uint32_t) const override { return 0; }
  void CheckNetworkEdge(uint32_t) const override {}
  bool IsCancelled() const override { return false; }
};

/// A record with only the fields that the reader fills.
template <class Arc>
AdjacencyRecord ReadFields(const Arc& arc) {
  AdjacencyRecord record;
  record.cost = arc.cost;
  record.neighbour = arc.neighbour;
  record.neighbourLabel = arc.neighbourLabel;
  record.transitionLabel = arc.transitionLabel;
  return record;
}

/// The arcs that the reader hands out, or the fault's text.
std::variant<std::vector<AdjacencyRecord>, std::string> ReaderArcs(IndexArcReader& reader, uint32_t edge,
                                                                   const AdjacencyRequest& request) {
  // A fault replaces the list as a whole: arcs handed out before it are dropped, so a reader that
  // fails halfway is not taken for one that read a shorter list.
  std::vector<AdjacencyRecord> arcs;
  try {
    reader.ForEachArc(edge, request.storage, request.direction == 1, request.labelledOnly != 0,
                      [&](const IndexArc& arc) { arcs.push_back(ReadFields(arc)); });
  } catch (const IndexError& fault) {
    return fault.what();
  }
  return arcs;
}
/// The upward arcs as a route's reader hands them out: in the kept form, or by ForEachArc where they do not fit it.
std::variant<std::vector<AdjacencyRecord>, std::string> UpwardReaderArcs(IndexArcReader& reader, uint32_t edge,
                                                                         const AdjacencyRequest& request) {
  std::vector<AdjacencyRecord> arcs;
  try {
    IndexArcReader::KeptArcs kept;
    // False means that the arcs of this edge do not fit the kept form. The caller then has to read
    // them through ForEachArc, as a route does, and the result must be the same.
    if (!reader.UpwardArcs(edge, request.direction == 1, kept)) return ReaderArcs(reader, edge, request);
    for (size_t i = 0; i < kept.size(); ++i) {
      IndexArc arc;
      // The kept form holds a single cost. It can therefore be compared only for requests with one
      // weight, which the test sees to.
      arc.cost[0] = kept.Cost(i);
      arc.neighbour = kept.Neighbour(i);
      arc.neighbourLabel = kept.NeighbourLabel(i);
      arc.transitionLabel = kept.TransitionLabel(i);
      arcs.push_back(ReadFields(arc));
    }
  } catch (const IndexError& fault) {
    return fault.what();
  }
  return arcs;
}
std::variant<std::vector<AdjacencyRecord>, std::string> RecordArcs(const RouteIndexFiles& index, uint32_t edge,
                                                                   const AdjacencyRequest& request) {
  std::vector<AdjacencyRecord> records;
  try {
    index.GetAdjacencyRecords(edge, request, records);
  } catch (const IndexError& fault) {
    return fault.what();
  }
  std::vector<AdjacencyRecord> arcs;
  for (const AdjacencyRecord& found : records) arcs.push_back(ReadFields(found));
  return arcs;
}
bool SameArcs(const std::variant<std::vector<AdjacencyRecord>, std::string>& a,
              const std::variant<std::vector<AdjacencyRecord>, std::string>& b) {
  // One side holds arcs and the other a fault's text, so they differ whatever they contain.
  if (a.index() != b.index()) return false;
  if (a.index() == 1) return true;  // both refuse what they read
  const auto& x = std::get<0>(a);
  const auto& y = std::get<0>(b);
  // Bit for bit: a damaged weight may read as not a number.
  const auto same_costs = [](const std::array<double, 3>& p, const std::array<double, 3>& q) {
    return std::memcmp(p.data(), q.data(), sizeof p) == 0;
  };
  // The order counts too: the reader must hand out its arcs in the order of the records.
  return std::ranges::equal(x, y, [&](const AdjacencyRecord& p, const AdjacencyRecord& q) {
    return same_costs(p.cost, q.cost) && p.neighbour == q.neighbour && p.neighbourLabel == q.neighbourLabel &&
           p.transitionLabel == q.transitionLabel;
  });
}

/// Every request that the searches make of an edge: both storages, both directions, with and without labelled only.
template <class Check>
void ForEachSearchRequest(const std::vector<uint32_t>& weights, Check check) {
  for (const uint64_t storage : {0, 1}) {
    for (const uint32_t direction : {1, 2}) {
      for (const uint8_t labelled : {0, 1}) {
        // Made anew for each of the 2 x 2 x 2 = 8 combinations. It has places for three weights
        // and the loop below does not check this, so callers may pass three at most.
        AdjacencyRequest request;
        for (size_t k = 0; k < weights.size(); ++k) request.weightIds[k] = weights[k];
        request.weightCount = static_cast<uint32_t>(weights.size());
        request.storage = storage;
        request.direction = direction;
        request.labelledOnly = labelled;
        check(request);
      }
    }
  }
}

TEST_F(IndexFolder, TheArcReaderHandsOutTheArcsOfTheRecordsAndRefusesWhatTheyRefuse) {
  const IndexFileSet intact = FixtureIndexFiles();
  // The last set fills all three places and names weight 1 twice, so a reader may not take the
  // position in the request for the weight's id.
  const std::vector<std::vector<uint32_t>> weight_sets = {{0}, {1}, {0, 1}, {1, 0, 1}};
  int compared = 0;
  const auto compare = [&](const IndexFileSet& files, bool damaged) {
    RouteIndexFiles index;
    std::vector<std::wstring> messages;
    if (!OpenRouteIndexFiles(index, Write(files), messages)) return;
    const NoNetwork helper(index);
    // The table has no costs set and no barriers, so what the view answers must be exactly what
    // the files hold.
    const RouteIndexBarrierTable table({0, 1});
    const RouteIndexBarrierView view(index, table, helper, {}, {});
    for (const std::vector<uint32_t>& weights : weight_sets) {
      for (const ArcKeeping keeping : {ArcKeeping::kGrowsWithUse, ArcKeeping::kOverAllEdges}) {
        std::optional<IndexArcReader> reader;
        // A reader of its own, because readers keep arcs according to how often they are asked.
        // With a shared one, a call of one kind could be answered from what the other had kept.
        std::optional<IndexArcReader> upward;  // As a route asks for its upward arcs.
        try {
          reader.emplace(view, weights, keeping);
          upward.emplace(view, weights, keeping);
        } catch (const IndexError&) {
          // Building a reader already reads from the files and may refuse them, but this is
          // accepted for a damaged set only.
          EXPECT_TRUE(damaged);
          continue;
        }
        // Goes one past the last edge on purpose. On the intact set the records and the reader
        // must both refuse that id.
        for (uint32_t edge = 0; edge <= index.Count(kEdge); ++edge) {
          ForEachSearchRequest(weights, [&](const AdjacencyRequest& request) {
            const auto expected = RecordArcs(index, edge, request);
            // A damaged file may fault on another arc first; one that reads must read the same.
            if (damaged && expected.index() == 1) return;
            // The reader keeps the arcs it hands out a second time, or a matrix's the first: the third time they come
            // from what it kept.
            for (const int time : {1, 2, 3}) {
              EXPECT_TRUE(SameArcs(ReaderArcs(*reader, edge, request), expected))
                  << "edge " << edge << ", storage " << request.storage << ", direction " << request.direction
                  << ", time " << time << (keeping == ArcKeeping::kOverAllEdges ? ", kept over all edges" : "");
              // The kept form serves one weight, the arcs of storage 0 and requests that are not
              // for labelled arcs alone.
              if (weights.size() != 1 || request.storage != 0 || request.labelledOnly != 0) continue;
              EXPECT_TRUE(SameArcs(UpwardReaderArcs(*upward, edge, request), expected))
                  << "upward, edge " << edge << ", direction " << request.direction << ", time " << time
                  << (keeping == ArcKeeping::kOverAllEdges ? ", kept over all edges" : "");
            }
            ++compared;
          });
        }
      }
    }
  };
  compare(intact, false);
  // Shows that the loops ran at all. The intact set gives 5 edge ids x 8 requests x 4 weight sets
  // x 2 ways of keeping = 320 comparisons.
  EXPECT_GT(compared, 100);
  // Under the address sanitizer this also shows any read past a mapping.
  for (const auto& [extension, bytes] : intact) {
    for (size_t at = 0; at < bytes.size(); ++at) {
      IndexFileSet files = intact;
      // The mask flips four bits, so the byte differs from the intact one whatever its value was.
      files[extension][at] = static_cast<char>(files[extension][at] ^ 0xA5);
      compare(files, true);
    }
  }
}

TEST(KeptArcRanges, FindsWhatWasKeptForEachEdgeAndDirectionInBothLayouts) {
  using Range = KeptArcRanges::Range;
  // Short and long counts, and begins near and past what four bytes hold.
  const Range kept[] = {{0, 0}, {7, 3}, {100, 1022}, {2000, 1023}, {5000, 70000}, {(1u << 22) - 2, 1}, {1u << 22, 2}};
  for (const ArcKeeping keeping : {ArcKeeping::kGrowsWithUse, ArcKeeping::kOverAllEdges}) {
    // Among the counts 1023 is the largest number of ten bits, and among the begins 1 << 22 is the
    // first that needs more than 22. One more bit in either no longer fits beside the other in
    // four bytes.
    KeptArcRanges ranges(40, keeping);
    for (uint32_t edge = 0; edge < std::size(kept); ++edge) {
      Range found;
      EXPECT_FALSE(ranges.Find(edge, true, found));
      // The question itself is remembered: the first one answers false and the second true. Having
      // been asked for does not mean being kept, so Find still fails until Keep is called.
      EXPECT_FALSE(ranges.AskedBefore(edge, true));
      EXPECT_TRUE(ranges.AskedBefore(edge, true));
      EXPECT_FALSE(ranges.Find(edge, true, found));
      ranges.Keep(edge, true, kept[edge]);
    }
    // A second pass, after all ranges are in, shows that keeping later edges did not disturb the
    // earlier ones.
    for (uint32_t edge = 0; edge < std::size(kept); ++edge) {
      Range found;
      ASSERT_TRUE(ranges.Find(edge, true, found)) << edge;
      EXPECT_EQ(found.begin, kept[edge].begin) << edge;
      EXPECT_EQ(found.count, kept[edge].count) << edge;
      EXPECT_FALSE(ranges.Find(edge, false, found)) << edge;  // the other direction is its own
      EXPECT_FALSE(ranges.AskedBefore(edge, false)) << edge;
    }
    EXPECT_TRUE(ranges.Covers(39));
    EXPECT_FALSE(ranges.Covers(40));
  }
}

TEST(EdgeMarks, ClearingTakesBackEveryMarkOfTheSearchBefore) {
  // Two marks in one word, one alone at either end, and one past the last word, which is never marked.
  EdgeMarks marks(256);
  for (int search = 0; search < 2; ++search) {
    const std::vector<uint32_t> marked =
        search == 0 ? std::vector<uint32_t>{0, 5, 63, 130, 255, 256} : std::vector<uint32_t>{64, 131};
    // The second search marks 64 and 131, right beside 63 and 130 of the first. A mark that
    // survived the clearing, or one that spread to its neighbour, would be seen.
    for (const uint32_t edge : marked) marks.Mark(edge);
    for (uint32_t edge = 0; edge <= 200; ++edge) {
      EXPECT_EQ(marks.Has(edge), edge < 200 && std::ranges::find(marked, edge) != marked.end())
          << search << " " << edge;
    }
    marks.Clear();
    for (uint32_t edge = 0; edge <= 256; ++edge) EXPECT_FALSE(marks.Has(edge)) << search << " " << edge;
  }
}

TEST_F(IndexFolder, FindsTurnsOnlyOverAMiddleEdgeOfClassOne) {
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  ASSERT_TRUE(OpenRouteIndexFiles(index, Write(FixtureIndexFiles()), messages));
  // The arguments are the edge before, the middle edge and the edge after. All three have to fit,
  // in this order: the same turn asked for backwards answers kNone.
  EXPECT_EQ(index.FindTurn(0, 1, 2).id, 0U);
  EXPECT_EQ(index.FindTurn(0, 1, 2).kind, kTurn);
  EXPECT_EQ(index.FindTurn(2, 1, 0).id, kNone);  // the turn runs from edge 0 to edge 2
  EXPECT_EQ(index.FindTurn(0, 2, 2).id, kNone);  // a middle edge of class 2
  EXPECT_EQ(index.FindTurn(0, 1, 3).id, kNone);
}

TEST(SingleBelow, IsTheLargestSingleNotAboveTheCost) {
  // Costs that are singles, that round to nearest upward and downward, negative ones, and what does not fit.
  const double costs[] = {0, 1, 0.1, 1 + 1e-12, 1 - 1e-12, 12345.678901234, -0.1, -3.5, 1e-45, FLT_MAX, 1e300};
  for (const double cost : costs) {
    const float below = SingleBelow(cost);
    EXPECT_LE(double{below}, cost) << cost;
    // Above FLT_MAX there is no finite single to compare with, so the second half of the property
    // is tested below it only.
    if (cost < FLT_MAX) {
      EXPECT_GT(double{std::nextafter(below, FLT_MAX)}, cost) << cost;
    }
  }
  // The single nearest to 0.1 is slightly larger than the double 0.1, so a plain conversion would
  // exceed the cost. The answer has to be the single before it.
  EXPECT_EQ(SingleBelow(0.1), std::nextafter(0.1f, 0.0f));
  EXPECT_EQ(SingleBelow(1.0), 1.0f);
  EXPECT_EQ(SingleBelow(1e300), FLT_MAX);
  // Every comparison with a value that is not a number is false; the answer expected for it is the
  // same as for a cost too large for a single.
  EXPECT_EQ(SingleBelow(std::numeric_limits<double>::quiet_NaN()), FLT_MAX);
}

TEST(CombineLabels, FollowsItsTable) {
  const uint8_t kTable[6][6] = {{0, 1, 3, 3, 1, 6}, {1, 6, 6, 6, 6, 6}, {4, 6, 2, 6, 4, 6},
                                {1, 6, 3, 6, 1, 6}, {4, 6, 6, 6, 6, 6}, {6, 6, 6, 6, 6, 6}};
  // Maps rows and columns to labels. Label 5 is left out, so the last row and column stand for
  // label 6. The order of the two matters: 2 followed by 0 makes 4, from row 2, while 0 followed
  // by 2 makes 3, from row 0.
  const uint32_t values[6] = {0, 1, 2, 3, 4, 6};
  for (int a = 0; a < 6; ++a)
    for (int b = 0; b < 6; ++b) EXPECT_EQ(CombineLabels(values[a], values[b]), kTable[a][b]) << a << " " << b;
  for (const uint32_t label : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 9u}) {
    // Label 5 changes nothing on either side: the other label comes back, cut to its low byte.
    EXPECT_EQ(CombineLabels(5, label), label & 0xFF);
    EXPECT_EQ(CombineLabels(label, 5), label & 0xFF);
  }
  EXPECT_EQ(CombineLabels(7, 6), 6);
  EXPECT_EQ(CombineLabels(8, 1), 2);
  EXPECT_EQ(CombineLabels(3, 7), 2);
  EXPECT_EQ(CombineLabels(4, 7), 6);
  // The low bytes are 5 and 0, and 5 combined with 0 is 0.
  EXPECT_EQ(CombineLabels(0x105, 0x100), 0);  // only the low byte counts
}

TEST(StepLabels, CombineTheLabelsOfAStepInTheSearchsOrderAndMapTheResult) {
  // Goes beyond the labels 0 to 6, because a damaged file can hold any byte and the lookup must
  // agree with the calculation for those values too.
  const uint8_t labels[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 200};
  for (const bool forward : {false, true}) {
    for (const uint8_t label : labels) {
      for (const uint8_t transition : labels) {
        for (const uint8_t neighbour : labels) {
          // A forward search combines what it has with the transition and then the neighbour. A
          // backward one stands at the far end, so the neighbour comes first and the label so far
          // last.
          const uint8_t combined = forward ? CombineLabels(CombineLabels(label, transition), neighbour)
                                           : CombineLabels(CombineLabels(neighbour, transition), label);
          // A forbidden combination stays forbidden and is not mapped. Anything else is turned
          // into the label with which the path goes on.
          const uint8_t expected = combined == kForbiddenLabel ? kForbiddenLabel : NextPathLabel(combined, forward);
          EXPECT_EQ(kStepLabels(label, transition, neighbour, forward), expected)
              << int{label} << " " << int{transition} << " " << int{neighbour} << " " << forward;
        }
      }
    }
  }
}

/// The fixture with one field replaced.
IndexFileSet Patched(const std::string& extension, size_t at, const std::string& bytes) {
  IndexFileSet files = FixtureIndexFiles();
  // The new bytes take the place of as many old ones, so the file keeps its length as long as they
  // end within it. An offset past the end throws.
  files[extension].replace(at, bytes.size(), bytes);
  return files;
}

IndexFileSet Without(const std::string& extension) {
  IndexFileSet files = FixtureIndexFiles();
  // The file is then absent from the folder, which is a different case from a file that is there
  // but empty.
  files.erase(extension);
  return files;
}

TEST_F(IndexFolder, RefusesWhatTheHeadersShowWithTheMessageOfItsFile) {
  const std::wstring version =
      L"The index version of the network is no longer supported. Please re-index your network.";
  const std::wstring cannot = kCannotAccessIndexFiles;
  const std::wstring short_file = L"Memory_mapped_file::open(): cannot map view of file";
  struct Case {
    const char* what;
    // A complete set for each case, so one case's damage cannot reach the next.
    IndexFileSet files;
    std::wstring message;
  };
  // A cut travel mode file answers with the text of the mapping that failed, whereas the path
  // weights cut below end in the message that the other index files share.
  IndexFileSet short_tix = FixtureIndexFiles();
  short_tix[".tix"].resize(short_tix[".tix"].size() - 3);
  IndexFileSet short_pix = FixtureIndexFiles();
  short_pix[".pix"].resize(short_pix[".pix"].size() - 1);
  // Versions open while the part above the low 16 bits is 3, so 0x3FFFF opens and its neighbours
  // 0x2FFFF and 0x40000 do not. Most of the other cases change one count or id so that a file no
  // longer agrees with itself or with the rest of the set.
  const Case cases[] = {
      {"newest version", Patched(".tix", 0, Bytes(0x3FFFF, 8)), L"opened"},
      {"version too old", Patched(".tix", 0, Bytes(0x2FFFF, 8)), version},
      {"version too new", Patched(".tix", 0, Bytes(0x40000, 8)), version},
      {"short travel modes", short_tix, short_file},
      {"unreadable travel mode", Patched(".tix", 32, "["), L""},
      {"no travel modes", Without(".tix"), cannot},
      {"no id map", Without(".iix"), cannot},
      {"no path weights", Without(".pix"), cannot},
      {"short path weights", short_pix, cannot},
      {"id map magic 3", Patched(".iix", 0, Bytes(3, 8)), cannot},
      {"id map magic 5", Patched(".iix", 0, Bytes(5, 8)), cannot},
      {"id map too few edge keys", Patched(".iix", 16, Bytes(3, 8)), cannot},
      {"shortcuts without their flag", Patched(".eix", 8 + 24 * 3 + 16, Bytes(0, 1)), cannot},
      {"a turn-list offset too few", Patched(".eix", 104, Bytes(4, 4)), cannot},
      {"weights of more edges", Patched(".wix", 32, Bytes(5, 8)), cannot},
      {"weights without their kinds", Patched(".wix", 8, Bytes(3, 8)), cannot},
      {"adjacency offsets for fewer edges", Patched(".aix.1", 24, Bytes(3, 8)), cannot},
      {"adjacency entries of another size", Patched(".aix.0", 8, Bytes(4, 8)), cannot},
      {"labels for more junctions", Patched(".lix", 40, Bytes(3, 8)), cannot},
      {"levels short of the weights", Patched(".lix", 64, Bytes(0, 8)), cannot},
      {"path weights for three weights", Patched(".pix", 16, Bytes(3, 8)), cannot},
      {"ranks for another edge count", Patched(".graph.iperm", 8, Bytes(5, 4)), cannot},
      {"a weight id past the weights", Patched(".tix", 24 + 8 + test::FixtureTravelModeJson().size() + 16, Bytes(2, 8)),
       cannot},
  };
  for (const Case& c : cases) {
    const std::wstring message = OpenFailure(c.files);
    // An empty text marks the case whose message is compared by its beginning only.
    if (c.message.empty()) {
      EXPECT_THAT(message, ::testing::StartsWith(L"The route index holds a travel mode that cannot be read")) << c.what;
    } else {
      EXPECT_EQ(message, c.message) << c.what;
    }
  }
}

std::ptrdiff_t OpenFiles() {
  // Each entry of this directory is one open descriptor of the process. The walk itself needs one
  // too, but it does so on each count, so two counts can still be compared.
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
}

TEST_F(IndexFolder, ARefusedFileIsClosedAgain) {
  // A process that runs on, as a server does, tries a damaged index again on each solve.
  IndexFileSet short_tix = FixtureIndexFiles();
  short_tix[".tix"].resize(20);
  IndexFileSet short_pix = FixtureIndexFiles();
  short_pix[".pix"].resize(short_pix[".pix"].size() - 1);
  for (const IndexFileSet& files : {short_tix, short_pix, Patched(".iix", 0, Bytes(3, 8))}) {
    const auto before = OpenFiles();
    // Repeated so that a descriptor left open by each attempt would add up to twenty.
    for (int solve = 0; solve < 20; ++solve) EXPECT_NE(OpenFailure(files), L"opened");
    EXPECT_EQ(OpenFiles(), before);
  }
  Memory_mapped_file file;
  // The travel mode file of the last set is there, so the open gets as far as the range, which is
  // far longer than the file. The object must not count as open afterwards.
  EXPECT_THROW(file.open(RouteIndexFile(base_, ".tix"), 0, uint64_t{1} << 40), IndexError);
  EXPECT_FALSE(file.is_open());
}

TEST_F(IndexFolder, AnOpenIndexHoldsNoFileOpen) {
  // A process keeps every index that it opened, one for each build of each network, with a view of each of its
  // arrays; the views stay without their files.
  const std::filesystem::path base = Write(FixtureIndexFiles());
  const auto before = OpenFiles();
  // Held through pointers, so the vector can grow without moving an index that is already open.
  std::vector<std::unique_ptr<RouteIndexFiles>> indexes;
  for (int build = 0; build < 3; ++build) {
    std::vector<std::wstring> messages;
    ASSERT_TRUE(OpenRouteIndexFiles(*indexes.emplace_back(std::make_unique<RouteIndexFiles>()), base, messages));
  }
  EXPECT_EQ(OpenFiles(), before);
  EXPECT_EQ(indexes.back()->Count(kEdge), 4U);
  EXPECT_EQ(indexes.front()->id_map().NetworkJunction(0), 1U);
}

TEST_F(IndexFolder, KeepsTheBuildTimeOfARefusedVersionAndEmptyIndexesOpen) {
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  EXPECT_FALSE(OpenRouteIndexFiles(index, Write(Patched(".tix", 0, Bytes(0x40000, 8))), messages));
  // The build time is read before the version is refused, so a caller can still tell which build
  // the files belong to.
  EXPECT_EQ(index.build_time(), 0x34567890U);

  // No travel modes at all is a valid travel-mode file.
  IndexFileSet files = FixtureIndexFiles();
  // Keeps the header alone: version, mode count and build time, of 8 bytes each. The next line
  // sets the count to 0 to match.
  files[".tix"] = files[".tix"].substr(0, 24);
  files[".tix"].replace(8, 8, Bytes(0, 8));
  RouteIndexFiles empty;
  EXPECT_TRUE(OpenRouteIndexFiles(empty, Write(files), messages));
  EXPECT_TRUE(empty.travel_modes().empty());
}

TEST_F(IndexFolder, ADamagedOffsetFaultsWhereItIsRead) {
  // Edge 1's first entry lies past the end of the entries.
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  // The file has 32 bytes of header, then 8 entries of 8 bytes, then an offset of 4 bytes for each
  // edge, so this is the offset of edge 1. Opening does not follow the offsets. Edge 0 faults as
  // well, since its entries end where those of edge 1 begin.
  ASSERT_TRUE(OpenRouteIndexFiles(index, Write(Patched(".aix.0", 32 + 8 * 8 + 4, Bytes(99, 4))), messages));
  std::vector<AdjacencyRecord> records;
  EXPECT_THROW(index.GetAdjacencyRecords(0, {}, records), IndexError);
  EXPECT_THROW(index.GetAdjacencyRecords(1, {}, records), IndexError);
}

TEST_F(IndexFolder, NoCutOrFlippedByteReadsOutOfBounds) {
  // Run under the address sanitizer, this shows any read past a mapping; each damaged set either opens or is refused.
  const IndexFileSet intact = FixtureIndexFiles();
  AdjacencyRequest request;
  request.weightIds = {0, 1, kNone};
  request.weightCount = 2;
  for (const auto& [extension, bytes] : intact) {
    for (size_t at = 0; at < bytes.size(); ++at) {
      for (const int variant : {0, 1}) {
        IndexFileSet files = intact;
        if (variant == 0) {
          // Cuts the file to each length from nothing up to one byte short of the whole.
          files[extension].resize(at);
        } else {
          files[extension][at] = static_cast<char>(files[extension][at] ^ 0xA5);
        }
        RouteIndexFiles index;
        std::vector<std::wstring> messages;
        if (!OpenRouteIndexFiles(index, Write(files), messages)) continue;
        std::vector<AdjacencyRecord> records;
        for (uint32_t edge = 0; edge < index.Count(kEdge); ++edge) {
          // A damaged set may open and refuse only later. An IndexError is the one accepted way to
          // do so; another exception would fail the test.
          try {
            index.GetAdjacencyRecords(edge, request, records);
            index.FindTurn(edge, 1, 2);
          } catch (const IndexError&) {
          }
        }
      }
    }
  }
}

TEST_F(IndexFolder, ASearchLeavesOutAnEdgeWhoseStoredCostIsInfinite) {
  // Edge 1 costs infinity for weight 0. Leaving junction 0, the forward search would key it past the impassable cost
  // at which its empty backward side stands, and step that side.
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  ASSERT_TRUE(OpenRouteIndexFiles(index, Write(Patched(".wix", 132, Bytes(0x7F800000, 4))), messages));
  // Makes sure that the patched bytes, the pattern of infinity in a single, are indeed the cost of
  // edge 1 for weight 0.
  ASSERT_EQ(index.get_element_weight(kEdge, 1, 0), std::numeric_limits<double>::infinity());
  const NoNetwork helper(index);
  const RouteIndexBarrierTable table({0});
  const RouteIndexBarrierView view(index, table, helper, {}, {});
  // One search space serves both queries, so the first must leave nothing behind that changes the
  // second.
  RouteIndexSearchSpace search(view, index.id_map());
  const IndexLocation junction{{0, kJunction, 0}};
  const IndexLocation on_impassable_edge{{3, kEdge, 0.5}};
  EXPECT_EQ(search.Query(junction, on_impassable_edge, 0).value, kImpassable);
  EXPECT_EQ(search.Query(on_impassable_edge, junction, 0).value, kImpassable);
}

TEST_F(IndexFolder, UnpackingRefusesAShortcutThatRunsThroughItself) {
  // Edge 1 lists itself as its own lower neighbour, over junction 0, and costs nothing for weight 1: every pair of it
  // has a middle, which makes two pairs of it again.
  IndexFileSet files = Patched(".wix", 56 + 32 + 8, Bytes(0, 4));
  // The lower half of an entry is the id of the via element, here junction 0. The upper half has
  // the kind's code in its two lowest bits, the neighbour from bit 2 on and the directions in the
  // two highest bits; 3 means both.
  const uint64_t through_itself = (uint64_t{0 | 1u << 2 | 3u << 30} << 32) | 0;
  test::FileBytes lower;
  // Four numbers of 8 bytes come first, among them the entry size 8 and the count of 1 entry, then
  // the entry and one offset for each edge. The offsets 0, 0, 1, 1 give the entry to edge 1 and
  // nothing to the others.
  lower.U64(4).U64(8).U64(1).U64(4).U64(through_itself).U32(0).U32(0).U32(1).U32(1);
  files[".aix.1"] = lower.bytes;
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  ASSERT_TRUE(OpenRouteIndexFiles(index, Write(files), messages));
  const NoNetwork helper(index);
  const RouteIndexBarrierTable table({0, 1});
  const RouteIndexBarrierView view(index, table, helper, {}, {});
  // Confirms that the pair does have edge 1 as its middle. Without it the unpacking would end at
  // once and the test would show nothing.
  EXPECT_EQ(view.FindShortcutMiddle(1, 1, 0, 0, 0, 0, 1, 1).middleEdge, 1U);
  std::vector<PathNode> path{{1, 0, 0}, {1, 0, 0}};
  EXPECT_THROW(view.UnpackPath(1, 1, path), IndexError);
}

/// The fixture with edge 1, of label 0, below edges 0 and 2: edge 0 reaches it over shortcut 0, and it reaches edge 2
/// over junction 0. For weight 0, edge 1 costs 2, shortcut 0 4 in direction 0 and 6 in direction 1, and junction 0
/// 0.5; for weight 1, 10, 3 and 8, and nothing, and the turn from edge 0 over edge 1 to edge 2 costs 1.
IndexFileSet FixtureWithLowerArcs() {
  const auto arc = [](uint32_t via, uint32_t code, uint32_t neighbour, uint32_t directions) {
    return (uint64_t{code | neighbour << 2 | directions << 30} << 32) | via;
  };
  test::FileBytes lower;
  // The offsets 0, 1, 1, 2 give the first entry to edge 0 and the second to edge 2. Edge 1 has
  // none of its own: an arc to a lower edge is stored with the higher one, and the directions, 1
  // for edge 0 and 2 for edge 2, say which way it runs.
  lower.U64(4).U64(8).U64(2).U64(4).U64(arc(0, 1, 1, 1)).U64(arc(0, 0, 1, 2)).U32(0).U32(1).U32(1).U32(2);
  IndexFileSet files = FixtureIndexFiles();
  files[".aix.1"] = lower.bytes;
  return files;
}

TEST_F(IndexFolder, AShortcutsMiddleIsFoundByItsCostWithinTheToleranceAndTakesTheLabelOfItsPairOfLabels) {
  IndexFileSet files = FixtureWithLowerArcs();
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  ASSERT_TRUE(OpenRouteIndexFiles(index, Write(files), messages));
  ASSERT_EQ(index.get_element_label({kEdge, 1}, 0), 0);
  const NoNetwork helper(index);
  const RouteIndexBarrierTable table({0, 1});
  const RouteIndexBarrierView view(index, table, helper, {}, {});
  // Lies outside the range of a label byte, so it cannot be mistaken for a label.
  constexpr int kNoMiddle = -1;
  struct Case {
    uint8_t a;
    uint8_t b;
    float prefix;
    float target;
    uint32_t direction;
    int label;
  };
  // One way, the shortcut's direction 0 is taken: 2 + 4 + 0.5. Both ways, for the labels 0 and 4 or 3 and 0, also its
  // direction 1, 2 + 6 + 0.5, whose first arc costs other than direction 0 and the second what its one cost is.
  const Case cases[] = {
      {2, 2, 0, 6.5F, 1, kNoMiddle},  // leaves out a middle of label 0
      {4, 4, 0, 6.5F, 1, 4},          // leaves out only a middle of label 2
      {2, 0, 0, 6.5F, 1, 0},         {0, 2, 0, 6.5F, 1, 0},
      {0, 0, 0, 6.5F, 1, 0},         {2, 4, 0, 6.5F, 1, 4},
      {3, 2, 0, 6.5F, 1, 3},         {5, 0, 0, 6.5F, 1, kNoMiddle},
      {2, 5, 0, 6.5F, 1, kNoMiddle}, {0, 0, 1, 7.5F, 1, 0},
      {0, 0, 0, 6.5F + 9e-6F, 1, 0}, {0, 0, 0, 6.5F + 2e-5F, 1, kNoMiddle},
      {0, 0, 0, 8.5F, 1, kNoMiddle}, {0, 4, 0, 8.5F, 1, 4},
      {0, 4, 0, 8.5F, 2, 3},         {3, 0, 0, 8.5F, 1, 4},
      {0, 4, 0, 6.5F, 1, kNoMiddle},  // both arcs cost as in direction 0: no side says which way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "labels " << int{c.a} << " and " << int{c.b} << ", prefix " << c.prefix
                                    << ", target " << c.target << ", direction " << c.direction);
    // What the middle must cost is the target less the prefix: a prefix of 1 with a target of 7.5
    // leaves the same 6.5 as no prefix. A difference of 9e-6 is still accepted and one of 2e-5 is
    // not.
    const ShortcutMiddle middle = view.FindShortcutMiddle(0, 2, c.a, c.b, c.prefix, c.target, c.direction, 0);
    if (c.label == kNoMiddle) {
      EXPECT_FALSE(middle.found());
      continue;
    }
    ASSERT_TRUE(middle.found());
    EXPECT_EQ(middle.middleEdge, 1U);
    EXPECT_EQ(middle.middleLabel, c.label);
    // The cost of the middle edge itself, 2, is in neither part: 4 + 2 + 0.5 = 6.5.
    EXPECT_EQ(middle.secondCost, 0.5F);
    // Only 6.5 and 8.5 are left to tell apart here, so 7 separates the shortcut's direction 0,
    // which costs 4, from its direction 1, which costs 6.
    EXPECT_EQ(middle.firstCost, c.target - c.prefix > 7 ? 6.0F : 4.0F);
  }
}

TEST_F(IndexFolder, UnpackingPutsTheMiddleInWithItsCostAndTakesTheTurnOverItOutOfTheNodeBeyond) {
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  ASSERT_TRUE(OpenRouteIndexFiles(index, Write(FixtureWithLowerArcs()), messages));
  const NoNetwork helper(index);
  const RouteIndexBarrierTable table({0, 1});
  const RouteIndexBarrierView view(index, table, helper, {}, {});
  // For weight 1 the shortcut runs over edge 1 for 3 + 10 + 0 and the turn's 1.
  std::vector<PathNode> forward{{0, 2, 0}, {2, 16, 0}};
  view.UnpackPath(1, 1, forward);
  ASSERT_EQ(forward.size(), 3U);
  EXPECT_EQ(forward[1].edge, 1U);
  // A node's cost is that of reaching its edge, without the edge itself: 2 + 3 for the shortcut.
  // Going on adds the edge's 10 and nothing for the junction, which makes 15. The last node
  // therefore drops from 16 to 15, as the turn's 1 is taken out of it.
  EXPECT_EQ(forward[1].cost, 5);
  EXPECT_EQ(forward[1].label, 0);
  EXPECT_EQ(forward[2].cost, 15);
  std::vector<PathNode> backward{{0, 14, 0}, {2, 0, 0}};
  view.UnpackPath(1, 2, backward);
  ASSERT_EQ(backward.size(), 3U);
  // Backward costs count from the far end: edge 1 is reached at 0, and its 10 and the shortcut's 3
  // make 13 for edge 0. The turn's 1 comes off the 14 that stood there.
  EXPECT_EQ(backward[0].cost, 13);
  EXPECT_EQ(backward[1].edge, 1U);
  EXPECT_EQ(backward[1].cost, 0);
  // A target that the costs miss leaves the shortcut as it is.
  std::vector<PathNode> missed{{0, 2, 0}, {2, 15, 0}};
  view.UnpackPath(1, 1, missed);
  EXPECT_EQ(missed.size(), 2U);
}

TEST_F(IndexFolder, AnUnpackedPathWithAShortcutLeftInItHasAGap) {
  // Shortcut 0 joins edge 0 to edge 2, and no edge lies below them: the pair stays as it is, and only the check of the
  // path's steps tells that the route would jump from one to the other.
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  ASSERT_TRUE(OpenRouteIndexFiles(index, Write(FixtureIndexFiles()), messages));
  const NoNetwork helper(index);
  const RouteIndexBarrierTable table({0});
  const RouteIndexBarrierView view(index, table, helper, {}, {});
  // The difference of 4 is what shortcut 0 costs in direction 0, so the pair is a valid step of a
  // search, though not of a route.
  std::vector<PathNode> path{{0, 1, 0}, {2, 5, 0}};
  view.UnpackPath(0, 1, path);
  ASSERT_EQ(path.size(), 2U);
  const auto fault = [&](std::vector<uint32_t> edges) {
    try {
      view.CheckUnpackedPath(edges);
    } catch (const IndexError& error) {
      return std::string(error.what());
    }
    return std::string();
  };
  EXPECT_EQ(fault({0, 2}), "The unpacked route index path has a gap between two of its edges");
  // Over junction 0, and round edge 3, which ends where it starts.
  EXPECT_EQ(fault({0, 1}), "");
  EXPECT_EQ(fault({3, 3}), "");
  EXPECT_EQ(fault({2, 0}), "The unpacked route index path has a gap between two of its edges");
}

std::string TableFault(const std::function<void()>& read) {
  try {
    read();
  } catch (const IndexError& error) {
    return error.what();
  }
  return "read";
}

TEST(RouteIndexBarrierTable, KeepsPairsOnlyWhereTheDirectionsDifferAndReadsThemRounded) {
  // Costs can be stored for the weights 4 and 9 only. Other weight ids are refused, both on
  // reading and on writing.
  RouteIndexBarrierTable table({4, 9});
  // The second direction has no cost, so a single value is stored: the bits of 2.5 in single
  // precision. This is why direction 1 below also answers 2.5.
  table.SetCost(7, kShortcut, 4, {2.5, kImp});
  // Two costs that differ are kept as a pair. The first is rounded to single precision and reads
  // back as exactly 1.
  table.SetCost(7, kShortcut, 9, {1.0000000001, 3.5});
  EXPECT_TRUE(table.Has(7, kShortcut));
  EXPECT_FALSE(table.Has(7, kTurn));
  EXPECT_EQ(table.GetCode(7, kShortcut, 4), std::bit_cast<uint32_t>(2.5F));
  // A plain code answers its one cost in either direction; a pair answers direction 0 for label modes 0 and 5, in
  // single precision.
  EXPECT_EQ(table.GetCost(7, kShortcut, 4, 1), 2.5);
  EXPECT_EQ(table.GetCost(7, kShortcut, 9, 0), 1.0);
  EXPECT_EQ(table.GetCost(7, kShortcut, 9, 5), 1.0);
  EXPECT_EQ(table.GetCost(7, kShortcut, 9, 1), 3.5);
  EXPECT_EQ(TableFault([&] { table.GetCost(7, kShortcut, 9, 2); }),
            "Error: The table only supports R and RGR label storage (like the bypass path schema).");
  EXPECT_EQ(TableFault([&] { table.GetCost(7, kShortcut, 5, 0); }),
            "Error: The barrier table has no stored costs for this weight id.");
  EXPECT_EQ(TableFault([&] {
              table.SetCost(8, kEdge, 5, {1, kImp});
            }),
            "Error: The barrier table has no stored costs for this weight id.");
  // The refused write must leave no trace: an element that counted as present without costs would
  // mislead later reads.
  EXPECT_FALSE(table.Has(8, kEdge));

  // The fields are the value, the beginning and end of the stretch as fractions, the element's id
  // and the kind of barrier. The same positions make a barrier at a point.
  const RouteIndexBarrier first{1, 0.2, 0.2, 3, RouteIndexBarrier::kAddedCost};
  const RouteIndexBarrier second{2, 0.1, 0.5, 3, RouteIndexBarrier::kScaledCost};
  table.AddBarrier(kEdgeSide, first);
  table.AddBarrier(kEdgeSide, second);
  // Filled beforehand, to show that GetBarriers clears the list even when it finds nothing.
  std::vector<RouteIndexBarrier> found{first};
  table.GetBarriers(kJunctionSide, 3, found);
  EXPECT_TRUE(found.empty());
  table.GetBarriers(kEdgeSide, 3, found);
  ASSERT_EQ(found.size(), 2U);
  // Barriers come back in the order in which they were added, not by position: the second begins
  // at 0.1, before the first at 0.2.
  EXPECT_EQ(found[0].value, 1);
  EXPECT_EQ(found[1].value, 2);
  EXPECT_EQ(TableFault([&] { table.GetBarriers(2, 3, found); }),
            "Barrier should be located on either junctions or edges.");
  // Takes away the costs alone; the barriers stay.
  table.ClearCosts();
  EXPECT_FALSE(table.Has(7, kShortcut));
  table.GetBarriers(kEdgeSide, 3, found);
  EXPECT_EQ(found.size(), 2U);
}

/// Junctions cost 1 for every weight.
class JunctionsCostOne final : public RI_network_helper {
 public:
  explicit JunctionsCostOne(const RouteIndexFiles& index) : RI_network_helper(index.id_map(), {0, 1}, {1, 2}) {}
  double GetElementWeight(uint32_t kind, uint32_t, uint32_t) const override { return kind == kJunction ? 1 : 0; }
  double GetTurnWeight(uint32_t, uint32_t, uint32_t) const override { return 0; }
  uint32_t GetEndJunction(uint32_t) const override { return 0; }
  void CheckNetworkEdge(uint32_t) const override {}
  bool IsCancelled() const override { return false; }
};

TEST_F(IndexFolder, TheBarrierViewPricesStretchesAndJunctionsByTheirBarriersInTheirOrder) {
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  ASSERT_TRUE(OpenRouteIndexFiles(index, Write(FixtureIndexFiles()), messages));
  const JunctionsCostOne helper(index);
  // Edge 3 costs 10 for weight 1. As after the barrier update, a barred edge is impassable as a whole.
  struct Case {
    const char* what;
    RouteIndexBarrier barrier;
    double cost;
  };
  // The stretch from 0.25 to 0.75 costs 5 without barriers. An added cost of 3 at 0.5 makes 8.
  // Doubling from 0.5 on affects half of the stretch: 2.5 + 2 x 2.5 = 7.5. A restriction at 0.9
  // lies outside and changes nothing.
  const Case cases[] = {
      {"an added cost at a point", {3, 0.5, 0.5, 3, RouteIndexBarrier::kAddedCost}, 8},
      {"a scaled stretch", {2, 0.5, 1.0, 3, RouteIndexBarrier::kScaledCost}, 7.5},
      {"a restriction beyond the stretch", {0, 0.9, 0.9, 3, RouteIndexBarrier::kRestriction}, 5},
      {"a restriction on the stretch", {0, 0.5, 0.5, 3, RouteIndexBarrier::kRestriction}, kImp},
  };
  for (const Case& c : cases) {
    RouteIndexBarrierTable table({1});
    table.AddBarrier(kEdgeSide, c.barrier);
    const RouteIndexBarrierView unchanged(index, table, helper, {}, {});
    // A barrier in the table has no effect as long as the table holds no cost for the edge: the
    // view answers the plain 0.5 x 10.
    EXPECT_EQ(unchanged.GetPartialEdgeCost(3, 1, 0.25, 0.75), 5) << c.what;
    // This entry makes the view look at the barriers of the edge. For a part of the edge it then
    // works out the cost from them, while the whole edge takes the entry's value and is impassable
    // in each of the cases.
    table.SetCost(3, kEdge, 1, {kImp, kImp});
    const RouteIndexBarrierView view(index, table, helper, {}, {});
    EXPECT_EQ(view.GetPartialEdgeCost(3, 1, 0.25, 0.75), c.cost) << c.what;
    EXPECT_EQ(view.GetPartialEdgeCost(3, 1, 0, 1), kImp) << c.what;
  }

  const auto junction = [&](std::initializer_list<RouteIndexBarrier> barriers) {
    RouteIndexBarrierTable table({1});
    for (const RouteIndexBarrier& barrier : barriers) table.AddBarrier(kJunctionSide, barrier);
    // The view is used up within this statement, while the table that it was given still exists.
    return RouteIndexBarrierView(index, table, helper, {}, {}).GetJunctionCost(0, 1);
  };
  const RouteIndexBarrier doubled{2, 0, 0, 0, RouteIndexBarrier::kScaledCost};
  const RouteIndexBarrier three_more{3, 0, 0, 0, RouteIndexBarrier::kAddedCost};
  EXPECT_EQ(junction({}), 1);
  // Barriers apply one after the other to the junction's cost of 1: doubled and then raised by 3
  // it is 5, whereas raised first and then doubled it is 8.
  EXPECT_EQ(junction({doubled, three_more}), 5);
  EXPECT_EQ(junction({three_more, doubled}), 8);
  EXPECT_EQ(junction({three_more, {0, 0, 0, 0, RouteIndexBarrier::kRestriction}}), kImp);
}

}  // namespace
}  // namespace kovu::RouteIndex
