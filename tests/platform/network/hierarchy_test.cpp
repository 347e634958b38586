/*
 * Checks the hierarchy that is computed from a graph and stored beside it, and the cache that
 * shares results between threads. The hierarchy tests encode small random maps, compare the bytes,
 * walk the loaded structure against the graph, and damage the bytes with or without a fresh
 * checksum. One test follows the file on disk through being cut, replaced, removed and rebuilt.
 * The cache tests use promises to hold a make at a known point, so that their outcome does not
 * hang on timing.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/framework/files.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/hierarchy/hierarchy.h"
#include "platform/network/word_layout.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/no_new_threads.h"
#include "tests/support/basics/stop_after.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/test_network.h"

namespace kovu::test {
namespace {

// The same seed and size always give the same map, which is what lets two separately built
// networks be compared.
StreetMap MapOf(int seed, int size = 5) {
  std::mt19937 random(seed);
  return RandomStreetMap(random, {.columns = size, .rows = size});
}

// Skips the 32 bytes of header, the same length that ResealedFile uses. A file shorter than that
// must not be passed.
std::span<const std::byte> Body(std::span<const std::byte> bytes) { return bytes.subspan(32); }

TEST(Hierarchy, TheSameDataGivesTheSameBytes) {
  for (const int seed : {1, 2, 3}) {
    const TestNetwork first(MapOf(seed));
    const TestNetwork second(MapOf(seed));
    const std::vector<std::byte> bytes = EncodeHierarchy(first->graph());
    // Two encodings of one graph agree in the header as well; those of two builds are compared
    // without it.
    EXPECT_EQ(bytes, EncodeHierarchy(first->graph()));
    // Only the header names the build that it belongs to.
    EXPECT_TRUE(std::ranges::equal(Body(bytes), Body(EncodeHierarchy(second->graph())))) << seed;
  }
}

// What the customization and the searches rely on.
TEST(Hierarchy, EveryStepIsAnArcAndTheVerticesAboveEachVertexAreJoined) {
  for (const int seed : {4, 5, 6, 7}) {
    SCOPED_TRACE(seed);
    const TestNetwork town(MapOf(seed));
    const Graph& graph = town->graph();
    const std::vector<std::byte> bytes = EncodeHierarchy(graph);
    const Hierarchy h(graph, bytes);
    // A vertex is an arc together with the long turn pending on it, if there is one, so there may
    // be more vertices than arcs.
    ASSERT_GE(h.VertexCount(), graph.ArcCount());
    size_t multi_edge_states = 0;
    for (uint32_t vertex = 0; vertex < h.VertexCount(); ++vertex) {
      const Arc arc = h.vertex_arc[vertex];
      const Arc pending = h.vertex_pending[vertex];
      // The two arrays and VertexOf must be inverses of each other.
      ASSERT_EQ(h.VertexOf(arc, pending), vertex);
      multi_edge_states += pending != kNoIndex;
      const std::span<const uint32_t> steps = h.StepArcs(vertex);
      for (uint32_t i = 0; i < steps.size(); ++i) {
        // Entry i of the steps belongs to the i-th arc out of the junction where this arc ends, so
        // the two lists must keep the same order.
        const Arc next = graph.first_arc[graph.head[arc]] + i;
        // A next arc inside a long turn makes a vertex of its own, named by where the turn began.
        // Any other next arc leads to the vertex with nothing pending.
        const Arc began = graph.IsInsideTurn(next) ? graph.PendingTurnAfter(arc, pending) : kNoIndex;
        const uint32_t to = h.VertexOf(next, began);
        ASSERT_NE(to, kNoIndex);
        // A step from a vertex to itself has no arc to carry it, and is marked by kNoIndex.
        if (to == vertex) {
          EXPECT_EQ(steps[i], kNoIndex);
          continue;
        }
        ASSERT_NE(steps[i], kNoIndex);
        // A step holds twice the number of its arc, plus 1 when it runs from the higher end to the
        // lower. A step of 7 is arc 3 taken downward.
        const uint32_t carrier = steps[i] / 2;
        EXPECT_EQ(steps[i] % 2 == 0 ? std::pair(h.arc_low[carrier], h.arc_high[carrier])
                                    : std::pair(h.arc_high[carrier], h.arc_low[carrier]),
                  std::pair(vertex, to));
      }
      for (const uint32_t a : h.ArcsUp(vertex)) {
        for (const uint32_t b : h.ArcsUp(vertex)) {
          // Takes each pair of higher neighbours once, in ascending order, and demands an arc
          // between them.
          if (h.arc_high[a] < h.arc_high[b]) {
            EXPECT_NE(h.FindArc(h.arc_high[a], h.arc_high[b]), kNoIndex);
          }
        }
      }
    }
    // Without such vertices the checks above would pass and say nothing about pending turns.
    EXPECT_GT(multi_edge_states, 0u) << "the random maps have turns of three and four edges";
  }
}

TEST(Hierarchy, EveryChangedByteAndEveryCutIsNoticed) {
  // The map is small because the file is loaded twice for each of its bytes.
  const TestNetwork town(MapOf(8, 3));
  const Graph& graph = town->graph();
  std::vector<std::byte> bytes = EncodeHierarchy(graph);
  ASSERT_NO_THROW(Hierarchy(graph, bytes));
  {
    // As under a tight memory limit: the sum is taken on this thread, and still checked.
    const NoNewThreads no_threads;
    ASSERT_NO_THROW(Hierarchy(graph, bytes));
    // A loader without helper threads must also notice damage, not only accept good bytes.
    bytes.back() ^= std::byte{1};
    EXPECT_FAILS(kGraphFileDamaged, Hierarchy(graph, bytes));
    bytes.back() ^= std::byte{1};
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_THROW(Hierarchy(graph, std::span(bytes).first(i)), HrException) << i;
    bytes[i] ^= std::byte{1} << i % 8;
    ASSERT_THROW(Hierarchy(graph, bytes), HrException) << i;
    bytes[i] ^= std::byte{1} << i % 8;
  }
  // Nor does it fit another build of the same data.
  const TestNetwork again(MapOf(8, 3));
  EXPECT_FAILS(kGraphFileDamaged, Hierarchy(again->graph(), bytes));
}

/// The arrays of a hierarchy file, in the order written, and the checksum over them made good again after a change, so
/// that only the checks of the contents can notice it.
class ResealedFile {
 public:
  // Owns its copy of the bytes, so the caller's stay unchanged.
  explicit ResealedFile(std::vector<std::byte> bytes) : bytes_(std::move(bytes)) {}

  // Walks the file from the front: each array is a 64-bit count followed by that many 32-bit
  // numbers, padded to whole words. The index must be that of an array in the file, as nothing
  // stops the walk at the end. The span points into this object's bytes, so writing through it
  // changes the file.
  std::span<uint32_t> Array(int index) {
    size_t at = kHeaderSize;
    uint64_t count = 0;
    for (int i = 0;; ++i) {
      std::memcpy(&count, bytes_.data() + at, sizeof count);
      at += sizeof count;
      if (i == index) return {reinterpret_cast<uint32_t*>(bytes_.data() + at), count};
      at += PaddedToWords(count * sizeof(uint32_t));
    }
  }
  std::span<const std::byte> Resealed() {
    // The sum covers what follows the header and is kept inside the header, so storing it does not
    // alter what it sums. The returned bytes belong to this object and must not outlive it.
    const uint64_t checksum = WordChecksum(std::span(bytes_).subspan(kHeaderSize));
    std::memcpy(bytes_.data() + kChecksumAt, &checksum, sizeof checksum);
    return bytes_;
  }

 private:
  static constexpr size_t kHeaderSize = 32;
  static constexpr size_t kChecksumAt = 16;
  std::vector<std::byte> bytes_;
};

// Positions in the order written, as Array() counts them; they must follow any change to that
// order.
enum HierarchyArray { kFirstDown = 3, kArcHigh = 6, kDownArcs = 7, kLevelVertices = 12 };

/// Lists the arcs down to each vertex anew from the higher ends of the arcs, as the build lists them.
void ListArcsDown(ResealedFile& file) {
  const std::span<const uint32_t> arc_high = file.Array(kArcHigh);
  const std::span<uint32_t> first_down = file.Array(kFirstDown);
  const std::span<uint32_t> down_arcs = file.Array(kDownArcs);
  std::ranges::fill(first_down, 0);
  // Counted one slot late, so that the running sums below turn counts into starts. Higher ends 2,
  // 1, 2 among three vertices give 0, 0, 1, 2 and then 0, 0, 1, 3. A higher end out of range would
  // write past the array, so it must not be listed through here.
  for (const uint32_t high : arc_high) ++first_down[high + 1];
  for (size_t vertex = 1; vertex < first_down.size(); ++vertex) first_down[vertex] += first_down[vertex - 1];
  // A copy of the starts moves on as the lists fill, while first_down keeps its values. Taking
  // arcs in rising order leaves each list sorted: the example above gives 1, 0, 2.
  std::vector<uint32_t> next(first_down.begin(), first_down.end() - 1);
  for (uint32_t arc = 0; arc < arc_high.size(); ++arc) down_arcs[next[arc_high[arc]]++] = arc;
}

TEST(Hierarchy, ContentsThatBreakItsRulesAreDamagedEvenUnderAGoodChecksum) {
  const TestNetwork town(MapOf(10, 4));
  const Graph& graph = town->graph();
  const std::vector<std::byte> bytes = EncodeHierarchy(graph);
  const Hierarchy h(graph, bytes);
  // More than two bounds mean at least two levels, so the first and last vertices listed lie in
  // different ones and swapping them breaks the order.
  ASSERT_GT(h.first_level.size(), 2u);
  const uint32_t top = h.level_vertices.back();
  ASSERT_FALSE(h.ArcsDown(top).empty());
  const uint32_t first_down_arc = h.down_arcs.front();
  const uint32_t last_down_arc = h.down_arcs.back();
  // Were both arcs to come down from one vertex, swapping them would only put its list out of
  // order, which is a separate case below.
  ASSERT_NE(h.arc_high[first_down_arc], h.arc_high[last_down_arc]);

  // The last arc up from a vertex with several, and a vertex above its higher end that is no neighbour of the
  // vertex's parent, in a higher level than the vertex.
  std::vector<uint32_t> level(h.VertexCount());
  // The vertices of level `at` lie between two neighbouring entries of first_level.
  for (uint32_t at = 0; at + 1 < h.first_level.size(); ++at) {
    for (uint32_t i = h.first_level[at]; i < h.first_level[at + 1]; ++i) level[h.level_vertices[i]] = at;
  }
  uint32_t last_up = kNoIndex;
  uint32_t unjoined = kNoIndex;
  for (uint32_t vertex = 0; vertex < h.VertexCount() && unjoined == kNoIndex; ++vertex) {
    // Two arcs up are needed: one to change, and one before it whose higher end the new vertex is
    // not joined to.
    if (h.first_up[vertex + 1] - h.first_up[vertex] < 2) continue;
    last_up = h.first_up[vertex + 1] - 1;
    // Starting past the highest end keeps the arcs up in rising order, and the level test keeps
    // that rule too, so only the missing join is left to notice.
    for (uint32_t above = h.arc_high[last_up] + 1; above < h.VertexCount() && unjoined == kNoIndex; ++above) {
      if (level[above] > level[vertex] && h.FindArc(h.Parent(vertex), above) == kNoIndex) unjoined = above;
    }
  }
  ASSERT_NE(unjoined, kNoIndex);
  // With at least two arcs down to the top vertex, this entry and the next belong to the same
  // list.
  const uint32_t crowded = h.first_down[top];
  ASSERT_GE(h.first_down[top + 1] - crowded, 2u);
  const struct {
    const char* change;
    std::function<void(ResealedFile&)> make;
  } kChanges[] = {
      {"a vertex of the top level swapped with one of the lowest",
       [](ResealedFile& file) { std::swap(file.Array(kLevelVertices).front(), file.Array(kLevelVertices).back()); }},
      {"arcs down to two vertices swapped",
       [](ResealedFile& file) { std::swap(file.Array(kDownArcs).front(), file.Array(kDownArcs).back()); }},
      {"an arc that comes down to its own lower end",
       [&](ResealedFile& file) { file.Array(kArcHigh)[first_down_arc] = h.arc_low[first_down_arc]; }},
      {"a vertex listed in two levels",
       [](ResealedFile& file) { file.Array(kLevelVertices).back() = file.Array(kLevelVertices).front(); }},
      {"an arc listed twice among the arcs down to a vertex, in place of one whose higher end is out of range",
       [&](ResealedFile& file) {
         // The arc that drops out of the list is the one given the bad higher end, so a check that
         // only follows the lists would never meet it.
         file.Array(kDownArcs)[crowded + 1] = h.down_arcs[crowded];
         file.Array(kArcHigh)[h.down_arcs[crowded + 1]] = kNoIndex - 64;
       }},
      {"the last two arcs up from a vertex out of order",
       [&](ResealedFile& file) {
         // The arcs down are listed again to agree with the swapped ends, which leaves the order
         // of the arcs up as the only broken rule.
         std::swap(file.Array(kArcHigh)[last_up - 1], file.Array(kArcHigh)[last_up]);
         ListArcsDown(file);
       }},
      {"the vertices above a vertex no longer joined",
       [&](ResealedFile& file) {
         file.Array(kArcHigh)[last_up] = unjoined;
         ListArcsDown(file);
       }},
      {"the arcs down to a vertex out of order",
       [&](ResealedFile& file) { std::swap(file.Array(kDownArcs)[crowded], file.Array(kDownArcs)[crowded + 1]); }},
  };
  // Resealing alone must do no harm, or the refusals below would prove nothing about the changes.
  ASSERT_NO_THROW(Hierarchy(graph, ResealedFile(bytes).Resealed()));
  for (const auto& [change, make] : kChanges) {
    // A fresh copy for each change, so that they do not add up.
    ResealedFile file(bytes);
    make(file);
    EXPECT_FAILS(kGraphFileDamaged, Hierarchy(graph, file.Resealed())) << change;
  }
}

// Ordering and contracting a large network takes seconds, so Ctrl-C is heeded while they run, at any point.
TEST(Hierarchy, ARequestToStopIsHeededWhileItIsMade) {
  const TestNetwork town(MapOf(10, 20));
  const Graph& graph = town->graph();
  // Never asks to stop, and so counts how often a whole run polls. The bytes must be the same as
  // without a tracker.
  const auto unstopped = Make<StopAfter>(std::numeric_limits<int>::max());
  EXPECT_EQ(EncodeHierarchy(graph, unstopped.get()), EncodeHierarchy(graph));
  const int polls = unstopped->polls();
  // Above 3, the four points below all differ: 4 polls give 0, 1, 2 and 3.
  ASSERT_GT(polls, 3);
  // From a stop at the first poll to one at the last. This relies on each run over the same graph
  // polling equally often.
  for (const int answers : {0, 1, polls / 2, polls - 1}) {
    EXPECT_FAILS(E_ABORT, EncodeHierarchy(graph, Make<StopAfter>(answers).get())) << answers;
  }
}

TEST(Hierarchy, TheBuildWritesItBesideTheGraphAndANetworkWithoutOneStillOpens) {
  const TemporaryFolder folder;
  const std::filesystem::path database = folder.path() / "town.lms";
  const std::wstring path = TestNetwork(MapOf(9, 3), CreateWorkspace(PathText(database)))->CatalogPath();
  const auto files_with = [&](std::string_view extension) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(database)) {
      if (entry.path().extension() == extension) files.push_back(entry.path());
    }
    return files;
  };
  ASSERT_EQ(files_with(".hierarchy").size(), 1u);
  // The shared stem pairs a hierarchy with its graph.
  EXPECT_EQ(files_with(".hierarchy")[0].stem(), files_with(".graph")[0].stem());
  {
    const Ref<NetworkDataset> network = OpenNetworkDataset(path);
    ASSERT_NE(network->SharedHierarchy(), nullptr);
    const std::string stored = ReadFile(files_with(".hierarchy")[0]);
    const std::vector<std::byte> expected = EncodeHierarchy(network->graph());
    // The header is compared too, as the graph read from disk still names its own build.
    EXPECT_TRUE(std::ranges::equal(std::as_bytes(std::span(stored)), expected));
  }
  {
    // Cut short, the file is passed over and said to be unreadable.
    const std::filesystem::path file = files_with(".hierarchy")[0];
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    const Ref<NetworkDataset> network = OpenNetworkDataset(path);
    EXPECT_EQ(network->SharedHierarchy(), nullptr);
    EXPECT_TRUE(network->HierarchyUnreadable());
  }
  {
    // A named pipe in its place is passed over at once, not waited on until something writes to it.
    const std::filesystem::path file = files_with(".hierarchy")[0];
    std::filesystem::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    const Ref<NetworkDataset> network = OpenNetworkDataset(path);
    // Run on another thread so that a wait can be noticed. The future's destructor waits for the
    // task, so a stuck open would hang the test as well.
    std::future<bool> opened = std::async(std::launch::async, [&] { return network->SharedHierarchy() != nullptr; });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the open waited on the pipe";
      // Opening the other end frees a reader that is stuck. With no reader, O_NONBLOCK makes this
      // open fail at once and not wait in turn.
      close(open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));  // lets it go on
    }
    EXPECT_FALSE(opened.get());
    EXPECT_TRUE(network->HierarchyUnreadable());
  }
  std::filesystem::remove(files_with(".hierarchy")[0]);
  const Ref<NetworkDataset> network = OpenNetworkDataset(path);
  EXPECT_EQ(network->SharedHierarchy(), nullptr);
  // A file that is absent is not an unreadable one; only the damaged file and the pipe above set
  // this.
  EXPECT_FALSE(network->HierarchyUnreadable());
  EXPECT_GT(network->graph().ArcCount(), 0u);
  network->Build();
  EXPECT_NE(network->SharedHierarchy(), nullptr);
  EXPECT_EQ(files_with(".hierarchy").size(), 1u);
}

// One key being made keeps no one from another; those who wait for the same key can stop waiting, and a key whose make
// threw is made by the next who asks.
TEST(SharedResults, WaitsOnlyForTheSameKeyAndKeepsNothingThatFailed) {
  SharedResults results;
  // Makes a maker. The calls use different numbers, so the value found tells whose make ran.
  const auto number = [](int value) { return [value] { return std::make_shared<const int>(value); }; };
  const auto value_of = [](const std::shared_ptr<const void>& result) {
    return *static_cast<const int*>(result.get());
  };
  std::promise<void> started;
  std::promise<void> release;
  auto making = std::async(std::launch::async, [&] {
    return results.Find(L"a", [&] {
      started.set_value();
      release.get_future().wait();
      return std::make_shared<const int>(1);
    });
  });
  // Once this returns, the make of "a" is running and stays so until released.
  started.get_future().wait();
  auto other = std::async(std::launch::async, [&] { return results.Find(L"b", number(2)); });
  ASSERT_EQ(other.wait_for(std::chrono::minutes(1)), std::future_status::ready) << "waited for another key";
  EXPECT_EQ(value_of(other.get()), 2);

  int looks = 0;
  EXPECT_THROW(results.Find(L"a", number(9),
                            [&] {
                              // The callback is called again and again during the wait, and what
                              // it throws comes out of Find and ends only that wait.
                              if (++looks == 3) throw std::runtime_error("stop");
                            }),
               std::runtime_error);
  EXPECT_EQ(looks, 3);
  // Without a make, Find neither waits nor creates anything: it gives null for a key still being
  // made.
  EXPECT_EQ(results.Find(L"a"), nullptr);
  release.set_value();
  EXPECT_EQ(value_of(making.get()), 1);
  // The first result is kept, so the make of 9 does not run.
  EXPECT_EQ(value_of(results.Find(L"a", number(9))), 1);

  EXPECT_THROW(results.Find(L"c", []() -> std::shared_ptr<const void> { throw std::runtime_error("failed"); }),
               std::runtime_error);
  EXPECT_EQ(results.Find(L"c"), nullptr);
  EXPECT_EQ(value_of(results.Find(L"c", number(3))), 3);
}

// A make that fails while another waits, who then gives up waiting, leaves no entry behind.
TEST(SharedResults, KeepsNoEntryOfAFailedMakeWhoseWaiterGivesUp) {
  SharedResults results;
  std::promise<void> started;
  std::promise<void> release;
  // Written by the making thread and read by the waiting one, hence atomic.
  std::atomic<bool> failing = false;
  auto making = std::async(std::launch::async, [&] {
    return results.Find(L"a", [&]() -> std::shared_ptr<const void> {
      started.set_value();
      release.get_future().wait();
      failing = true;
      throw std::runtime_error("failed");
    });
  });
  started.get_future().wait();
  std::promise<void> waiting;
  bool looked = false;
  auto waiter = std::async(std::launch::async, [&] {
    return results.Find(
        L"a", [] { return std::make_shared<const int>(9); },
        [&] {
          // A promise can be set only once, while this callback runs repeatedly.
          if (!std::exchange(looked, true)) waiting.set_value();
          // The flag is set just before the throw, so the waiter may leave on either side of the
          // failed make's own clearing up. The entry must be gone in both orders.
          if (failing) throw std::runtime_error("stop");
        });
  });
  waiting.get_future().wait();
  release.set_value();
  EXPECT_THROW(making.get(), std::runtime_error);
  EXPECT_THROW(waiter.get(), std::runtime_error);
  EXPECT_EQ(results.KeyCount(), 0u);
}

// With a bound, the results used last are kept: one that is let go stays whole for whoever holds it.
TEST(SharedResults, KeepsTheMostRecentlyUsedResultsUpToItsBound) {
  SharedResults results(2);
  // Weak pointers show which results are still alive without keeping them so.
  std::vector<std::weak_ptr<const void>> made;
  const auto number = [&](int value) {
    return [&made, value] {
      auto result = std::make_shared<const int>(value);
      made.push_back(result);
      return result;
    };
  };
  // A look is itself a use, so the order of the checks below decides what is let go next.
  const auto kept = [&](const wchar_t* key) { return results.Find(key) != nullptr; };
  results.Find(L"a", number(1));
  results.Find(L"b", number(2));
  // Already made, so 9 is not; this use leaves "b" the oldest, and "c" pushes it out.
  results.Find(L"a", number(9));
  const std::shared_ptr<const void> held = results.Find(L"c", number(3));
  EXPECT_TRUE(kept(L"a"));
  EXPECT_FALSE(kept(L"b"));
  EXPECT_TRUE(kept(L"c"));
  // "a" was looked at before "c" above, so it is the one to go.
  results.Find(L"d", number(4));
  EXPECT_FALSE(kept(L"a"));
  results.Find(L"e", number(5));
  EXPECT_FALSE(kept(L"c"));
  EXPECT_EQ(*static_cast<const int*>(held.get()), 3);
  // Of the five made, "d" and "e" are in the cache and "c" lives on through `held`.
  EXPECT_EQ(std::ranges::count_if(made, [](const auto& result) { return !result.expired(); }), 3);
  // One that was let go is made again.
  EXPECT_EQ(*static_cast<const int*>(results.Find(L"a", number(6)).get()), 6);
}

}  // namespace

}  // namespace kovu::test
