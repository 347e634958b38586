// The graph steps of hierarchy generation on small graphs drawn by hand.

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/framework/files.h"
#include "tests/support/basics/no_new_threads.h"
#include "tests/travexor/netdata/hierarchy/graph_maker.h"
#include "travexor/netdata/hierarchy/dissolved_graph.h"
#include "travexor/netdata/hierarchy/hierarchy_log.h"
#include "travexor/netdata/hierarchy/level_processing.h"
#include "travexor/netdata/hierarchy/metis_partition.h"
#include "travexor/netdata/hierarchy/partitioning.h"
#include "travexor/netdata/hierarchy/shortest_paths.h"
#include "travexor/netdata/hierarchy/subgraphs.h"
#include "travexor/netdata/hierarchy/travel_modes.h"

namespace kovu::hierarchy {
namespace {

using test::GraphMaker;

// One log shared by the tests, made on first use. The folder is constructed before the log and so
// destroyed after it.
const HierarchyLog& QuietLog() {
  static const TemporaryFolder folder;
  static const HierarchyLog log(folder.path());
  return log;
}

double CostAt(const SearchGraph& graph, const SearchSpace& space, int32_t junction) {
  // Costs are kept by the search graph's own index, not by junction number, so the number has to
  // be translated first.
  return space.junction_costs[static_cast<size_t>(graph.JunctionIndex(junction))];
}

//   1 --a-- 2 --b-- 3
//           |       |
//           c       d
//           |       |
//           4 --e-- 5
TEST(EdgeSearch, MindsTurnsRestrictionsAndUnusableEdges) {
  GraphMaker maker;
  maker.Road(1, 1, 2, {1}).Road(2, 2, 3, {1}).Road(3, 2, 4, {1}).Road(4, 3, 5, {1}).Road(5, 4, 5, {1});
  // A negative cost prohibits the turn.
  maker.Turn(1, {static_cast<int32_t>(AlongId(1)), static_cast<int32_t>(AlongId(2))}, {-1});  // no 1-2-3
  const AnalysisGraph graph = maker.Finish();
  const SearchGraph search(graph);
  // The same space serves all three searches, so each has to clear what the one before left in it.
  SearchSpace space(search);

  SearchShortestPaths(search, search.JunctionIndex(1), {}, {.use_turns = true}, space);
  EXPECT_EQ(CostAt(search, space, 3), 4);  // round by 4 and 5
  SearchShortestPaths(search, search.JunctionIndex(1), {}, {.use_turns = false}, space);
  // With turns left out of account, the direct way 1-2-3 is open again at 1 + 1.
  EXPECT_EQ(CostAt(search, space, 3), 2);
  // Backward: the cost of reaching 1 from each junction; the turn does not apply to 3-2-1.
  SearchShortestPaths(search, search.JunctionIndex(1), {}, {.forward = false, .use_turns = true}, space);
  EXPECT_EQ(CostAt(search, space, 3), 2);
}

TEST(EdgeSearch, TraversesRestrictedEdgesAtTheirMagnitudeUnlessTheyBlock) {
  const struct {
    double cost;
    bool blocks;
    // DBL_MAX is the cost of a junction that was not reached. A cost of -5 is taken as 5 unless
    // negative costs block, while an unusable edge stays closed in either case.
    double expected;
  } cases[] = {{-5, false, 5}, {-5, true, DBL_MAX}, {kUnusable, false, DBL_MAX}, {3, true, 3}};
  for (const auto& [cost, blocks, expected] : cases) {
    GraphMaker maker;
    maker.Road(1, 1, 2, {cost});
    const AnalysisGraph graph = maker.Finish();
    const SearchGraph search(graph);
    SearchSpace space(search);
    SearchShortestPaths(search, search.JunctionIndex(1), {}, {.negative_cost_blocks = blocks}, space);
    EXPECT_EQ(CostAt(search, space, 2), expected) << cost << " " << blocks;
  }
}

TEST(EdgeSearch, CollectsThePathToEachTargetInBothDirections) {
  GraphMaker maker;
  maker.Road(1, 1, 2, {1}).Road(2, 2, 3, {1}).Road(3, 1, 3, {5});
  const AnalysisGraph graph = maker.Finish();
  const SearchGraph search(graph);
  SearchSpace space(search);
  EdgeSet paths;
  const int32_t target = search.JunctionIndex(3);
  SearchShortestPaths(search, search.JunctionIndex(1), {&target, 1}, {}, space, &paths);
  // Ids come in pairs, one for each direction of a road. The way over junction 2 costs 1 + 1 and
  // beats the direct road at 5, so both directions of the first two roads are collected and none
  // of the third.
  EXPECT_EQ(paths, (EdgeSet{1, 2, 3, 4}));
}

/// Two hubs joined by `chains` roads of three edges each; the roads of chain 0 take part in a turn.
AnalysisGraph Chains(GraphMaker& maker, int chains) {
  int32_t edge = 0;
  // Junctions 1 and 2 are the hubs, so the interiors are numbered from 3 and the graph has 2 + 2 *
  // chains junctions.
  int32_t junction = 2;
  for (int c = 0; c < chains; ++c) {
    const int32_t a = ++junction;
    const int32_t b = ++junction;
    // The last road is restricted, so a merged chain has to show both the sum of the magnitudes
    // and the sign.
    maker.Road(edge + 1, 1, a, {1}).Road(edge + 2, a, b, {2}).Road(edge + 3, b, 2, {-4});
    edge += 3;
  }
  // The turn leads from the first road of chain 0 onto its second. Merging the two would leave it
  // without its edges.
  maker.Turn(1, {static_cast<int32_t>(AlongId(1)), static_cast<int32_t>(AlongId(2))}, {0});
  return maker.Finish();
}

TEST(DissolvedGraph, ContractsChainsOfTwoWayRoadsButNotThoseOfTurns) {
  GraphMaker maker;
  AnalysisGraph graph = Chains(maker, 256);  // 514 junctions
  DissolveGraph(graph, maker.memory(), QuietLog());
  EXPECT_EQ(graph.junctions.size(), 2U + 2);  // the hubs and the interior of the chain with the turn
  // Of 256 chains, 255 shrink to one edge each way; the three roads left of chain 0 make the other
  // 6.
  EXPECT_EQ(graph.edges.size(), 255U * 2 + 6);
  int merged = 0;
  for (const auto& [id, edge] : graph.edges) {
    if (edge.members.empty()) continue;
    ++merged;
    EXPECT_EQ(edge.members.size(), 3U);
    // The hubs are 1 and 2, so the sum is 3 in either direction.
    EXPECT_EQ(edge.from + edge.to, 3) << "from one hub to the other";
    // 1 + 2 + 4, made negative by the restricted road.
    EXPECT_EQ(edge.costs[0], -7);  // restricted when any part is
  }
  EXPECT_EQ(merged, 255 * 2);
  // Every junction still lists exactly the edges that leave it.
  size_t listed = 0;
  for (const auto& [junction, leaving] : graph.junctions) {
    for (const int32_t id : leaving) EXPECT_EQ(graph.edges.at(id).from, static_cast<int32_t>(junction));
    listed += leaving.size();
  }
  EXPECT_EQ(listed, graph.edges.size());
}

TEST(DissolvedGraph, LeavesSmallGraphsAlone) {
  GraphMaker maker;
  // Four junctions fewer than in the test above, so the size from which graphs are dissolved lies
  // between the two.
  AnalysisGraph graph = Chains(maker, 254);  // 510 junctions
  DissolveGraph(graph, maker.memory(), QuietLog());
  EXPECT_EQ(graph.junctions.size(), 510U);
}

TEST(DissolvedGraph, CombinesCosts) {
  EXPECT_EQ(CombineCosts(3, 4), 7);
  EXPECT_EQ(CombineCosts(3, -4), -7);
  EXPECT_EQ(CombineCosts(-3, 4), -7);
  EXPECT_EQ(CombineCosts(3, kUnusable), kUnusable);
  // Unusable wins over restricted, so a merged chain is closed as soon as one of its roads is.
  EXPECT_EQ(CombineCosts(kUnusable, -2), kUnusable);
}

TEST(MetisPartition, GivesMetisASimpleSymmetricGraph) {
  GraphMaker maker;
  // Two roads between the same junctions and one from a junction to itself: Metis accepts neither
  // repeated neighbours nor loops, so both have to be removed.
  maker.Road(1, 1, 2, {1}).Road(2, 1, 2, {1}).Road(3, 2, 2, {1}).Road(4, 2, 3, {1});
  const MetisGraph metis = BuildMetisGraph(maker.Finish());
  ASSERT_EQ(metis.VertexCount(), 3U);
  std::map<uint32_t, std::vector<uint32_t>> neighbours;
  for (size_t v = 0; v < metis.VertexCount(); ++v) {
    // The neighbours of vertex v are the entries of adjncy from xadj[v] up to, but not including,
    // xadj[v + 1]. They are vertex positions, which junctions turns back into numbers.
    for (int32_t k = metis.xadj[v]; k < metis.xadj[v + 1]; ++k) {
      neighbours[metis.junctions[v]].push_back(
          metis.junctions[static_cast<size_t>(metis.adjncy[static_cast<size_t>(k)])]);
    }
  }
  EXPECT_EQ(neighbours[1], (std::vector<uint32_t>{2}));
  EXPECT_EQ(neighbours[3], (std::vector<uint32_t>{2}));
  // Junction 2 has the neighbours 1 and 3, once each and without itself; their order is left open.
  EXPECT_EQ(neighbours[2].size(), 2U);
}

TEST(MetisPartition, AsksForPartsByLevel) {
  EXPECT_EQ(PartCount(1, 100000000), 13);
  EXPECT_EQ(PartCount(1, 40000000), 8);
  EXPECT_EQ(PartCount(3, 100000000), 2);
}

TEST(Subgraphs, MovesEachPartOutLargestFirst) {
  GraphMaker maker;
  maker.Road(1, 1, 2, {1}).Road(2, 3, 4, {1}).Road(3, 4, 5, {1});
  AnalysisGraph whole = maker.Finish();
  const std::vector<AnalysisGraph> parts = FindDisconnectedSubgraphs(whole, QuietLog());
  ASSERT_EQ(parts.size(), 2U);
  // Junctions 3, 4 and 5 come first although their roads were added later, because they make the
  // larger part. Its two roads count as four directed edges.
  EXPECT_EQ(parts[0].junctions.size(), 3U);
  EXPECT_EQ(parts[0].edges.size(), 4U);
  EXPECT_EQ(parts[1].junctions.size(), 2U);
  // The edges are moved into the parts, not copied.
  EXPECT_TRUE(whole.edges.empty());
}

/// A grid of n × n junctions, every road costing 1 but a faster ring around it.
AnalysisGraph Grid(GraphMaker& maker, int32_t n) {
  int32_t edge = 0;
  // Numbers junctions from 1, row by row: on a side of 50, the first of the second row is 51.
  const auto at = [n](int32_t row, int32_t column) { return row * n + column + 1; };
  for (int32_t row = 0; row < n; ++row) {
    for (int32_t column = 0; column < n; ++column) {
      // Roads along a row are fast in the top and bottom rows, and roads down a column in the
      // first and last ones. Paths across the grid are drawn to this ring, which gives the levels
      // something to tell apart.
      const bool ring = row == 0 || row == n - 1;
      if (column + 1 < n) maker.Road(++edge, at(row, column), at(row, column + 1), {ring ? 0.2 : 1.0});
      if (row + 1 < n)
        maker.Road(++edge, at(row, column), at(row + 1, column), {column == 0 || column == n - 1 ? 0.2 : 1.0});
    }
  }
  return maker.Finish();
}

TEST(Partitioning, LevelsEveryEdgeAndGivesTheSameWithAnyNumberOfWorkers) {
  constexpr int32_t kSide = 50;  // 2,500 junctions: partitioned
  std::vector<EdgeLevels> results;
  for (const int workers : {1, 3}) {
    // Each run draws its grid anew, as the computation works on the subgraphs it is given.
    GraphMaker maker;
    std::vector<AnalysisGraph> subgraphs;
    subgraphs.push_back(Grid(maker, kSide));
    // Every road is stored as two directed edges, while levels are kept once for each road.
    const int32_t edges = static_cast<int32_t>(subgraphs[0].edges.size() / 2);
    const EdgeHierarchy hierarchy = ComputeSubgraphHierarchies(subgraphs, edges, maker.memory(), workers, QuietLog());
    int top = 0;
    // Roads are numbered from 1, so slot 0 belongs to none.
    for (int32_t e = 1; e <= edges; ++e) {
      EXPECT_GE(hierarchy.levels[static_cast<size_t>(e)], 1);
      EXPECT_LE(hierarchy.levels[static_cast<size_t>(e)], 15);
      EXPECT_EQ(hierarchy.subgraphs[static_cast<size_t>(e)], 1U);
      top += hierarchy.levels[static_cast<size_t>(e)] == 1;
    }
    EXPECT_GT(top, 0);
    // If all edges were at the top, the grid would not have been split, and comparing the workers'
    // results would show nothing.
    EXPECT_LT(top, edges);
    results.push_back(hierarchy.levels);
  }
  EXPECT_EQ(results[0], results[1]);
}

TEST(Partitioning, UsesAtLeastOneWorker) { EXPECT_GE(WorkerCount(), 1); }

/// The edges of the cheapest paths from each entering edge to each leaving edge of the part, both ways, by a plain
/// Dijkstra over directed edges: the one taken last is the state, so that prohibited turns and U-turns can be minded.
EdgeSet CheapestCrossings(const HierarchyPartition& part, const EdgeSet& searched, int level) {
  const AnalysisGraph& graph = part.graph;
  // An empty set stands for all edges, not for none.
  const auto usable = [&](DirectedEdgeId id) { return searched.empty() || searched.contains(id); };
  std::set<std::pair<DirectedEdgeId, DirectedEdgeId>> prohibited_by_mode[2];
  for (const auto& [id, turn] : graph.turns) {
    for (size_t mode = 0; mode < 2; ++mode) {
      // A prohibited turn is looked up by the edge it comes from and the edge it goes onto.
      if (turn.costs[mode] < 0)
        prohibited_by_mode[mode].emplace(static_cast<uint32_t>(turn.edges[0]), static_cast<uint32_t>(turn.edges[1]));
    }
  }
  EdgeSet through;
  for (size_t mode = 0; mode < graph.TravelModeCount(); ++mode) {
    // A mode takes part only from its minimum level on: with 1 and 13, level 2 searches for the
    // first mode alone and level 13 for both.
    if (graph.modes.minimum_levels[mode] > level) continue;
    for (const DirectedEdgeId source : part.entering) {
      if (!usable(source)) continue;
      // The cost of the entering edge itself is left out. All paths from it share that cost, so it
      // cannot change which is cheapest.
      std::map<DirectedEdgeId, double> cost{{source, 0}};
      std::map<DirectedEdgeId, DirectedEdgeId> previous;
      using Entry = std::pair<double, DirectedEdgeId>;
      std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
      queue.emplace(0, source);
      while (!queue.empty()) {
        const auto [at_cost, at] = queue.top();
        queue.pop();
        if (at_cost > cost.at(at)) continue;
        const auto leaving = graph.junctions.find(static_cast<uint32_t>(graph.edges.at(at).to));
        if (leaving == graph.junctions.end()) continue;  // outside the part
        for (const int32_t next_id : leaving->second) {
          const auto next = static_cast<uint32_t>(next_id);
          const double step = graph.edges.at(next).costs[mode];
          if (!usable(next) || step < 0 || prohibited_by_mode[mode].contains({at, next})) continue;
          if (!graph.modes.u_turns_allowed[mode] && next == TwinOf(at)) continue;
          const auto known = cost.find(next);
          if (known == cost.end() || at_cost + step < known->second) {
            cost[next] = at_cost + step;
            previous[next] = at;
            queue.emplace(at_cost + step, next);
          }
        }
      }
      for (const DirectedEdgeId target : part.leaving) {
        if (!cost.contains(target)) continue;
        // Follows the path back to its start. The source never gets a predecessor, since no step
        // is negative and its cost of 0 cannot be improved.
        for (DirectedEdgeId id = target;; id = previous.at(id)) {
          through.insert(id);
          // Both directions are taken, because a road has one level for both.
          through.insert(TwinOf(id));
          if (id == source) break;
        }
      }
    }
  }
  return through;
}

/// A grid of side × side junctions whose roads have random costs, some one-way, some closed, with prohibited turns.
/// The second travel mode counts from level 13 only and makes no U-turns.
AnalysisGraph RandomGrid(GraphMaker& maker, int32_t side, std::mt19937& random) {
  std::uniform_real_distribution<double> costs(1, 10);
  // Twenty equal outcomes, so each single roll below picks about one road in twenty.
  std::uniform_int_distribution<int> dice(0, 19);
  const auto at = [side](int32_t row, int32_t column) { return row * side + column + 1; };
  int32_t edge = 0;
  for (int32_t row = 0; row < side; ++row) {
    for (int32_t column = 0; column < side; ++column) {
      // Only the neighbours below and to the right are joined, so each road is drawn once.
      for (const auto& [down, right] : {std::pair{1, 0}, std::pair{0, 1}}) {
        if (row + down >= side || column + right >= side) continue;
        std::vector<double> along = {costs(random), costs(random)};
        std::vector<double> against = {costs(random), costs(random)};
        const int roll = dice(random);
        if (roll == 0) against = {-against[0], -against[1]};  // one-way
        if (roll == 1) along = against = {kUnusable, kUnusable};
        if (roll == 2) along[1] = -along[1];  // closed to the second mode only
        maker.Road(++edge, at(row, column), at(row + down, column + right), along, against);
      }
    }
  }
  AnalysisGraph whole = maker.Finish();
  whole.modes.minimum_levels = {1, 13};
  whole.modes.u_turns_allowed = {true, false};
  // Prohibited turns, from an edge onto one that leaves where it arrives, filed where the second leaves.
  std::map<int32_t, std::vector<int32_t>> filed;
  int32_t turn = 0;
  for (const auto& [id, road] : whole.edges) {
    const std::span<const int32_t> leaving = whole.junctions.at(static_cast<uint32_t>(road.to));
    const auto next = static_cast<uint32_t>(leaving[static_cast<size_t>(dice(random)) % leaving.size()]);
    // Keeps about three candidates in twenty. U-turns are left out, as the modes' own setting
    // decides on them.
    if (dice(random) >= 3 || next == TwinOf(id)) continue;
    const std::span<int32_t> edges = Allocate(maker.memory(), 2, 0);
    edges[0] = static_cast<int32_t>(id);
    edges[1] = static_cast<int32_t>(next);
    whole.turns.emplace(++turn, GraphTurn{edges, Allocate(maker.memory(), 2, -1.0)});
    filed[road.to].push_back(turn);
  }
  for (const auto& [junction, ids] : filed) {
    const std::span<int32_t> list = Allocate(maker.memory(), ids.size(), 0);
    std::ranges::copy(ids, list.begin());
    whole.junction_turns.emplace(junction, list);
  }
  return whole;
}

std::set<DirectedEdgeId> Sorted(const EdgeSet& set) { return {set.begin(), set.end()}; }

// The grid's left half is the part.
TEST(LevelProcessing, FindsTheEdgesOfTheCheapestPathsAcrossAPart) {
  constexpr int32_t kSide = 16;
  std::mt19937 random(11);
  std::uniform_int_distribution<int> dice(0, 19);
  GraphMaker maker(2);
  const AnalysisGraph whole = RandomGrid(maker, kSide, random);
  const auto at = [](int32_t row, int32_t column) { return row * kSide + column + 1; };
  std::vector<uint32_t> left;
  for (int32_t row = 0; row < kSide; ++row) {
    for (int32_t column = 0; column < kSide / 2; ++column) left.push_back(static_cast<uint32_t>(at(row, column)));
  }
  const HierarchyPartition part = ExtractPartition(whole, left);
  // Each row has one road from the left half to the right, and so one directed edge that enters
  // the part: 16 rows, 16 edges.
  ASSERT_EQ(part.entering.size(), size_t{kSide});
  // Without turns inside the part, the handling of prohibited ones would go untested.
  ASSERT_FALSE(part.graph.turns.empty());
  // All edges, or those that the halves found.
  EdgeSet some;
  for (const auto& [id, road] : part.graph.edges) {
    // Leaves out about a fifth of the edges, which forces some paths to go another way.
    if (dice(random) < 16) some.insert(id);
  }
  std::map<int, size_t> found_at;
  for (const EdgeSet& searched : {EdgeSet{}, some}) {
    for (const int level : {2, 13}) {
      const std::set<DirectedEdgeId> expected = Sorted(CheapestCrossings(part, searched, level));
      EXPECT_EQ(Sorted(FindPartitionThroughEdges(part, searched, level)), expected)
          << "level " << level << ", " << searched.size() << " edges searched";
      if (searched.empty()) found_at[level] = expected.size();
    }
  }
  EXPECT_GT(found_at[2], 100U);
  // Level 2 counts the first mode only, so whatever level 13 finds beyond that comes from the
  // second.
  EXPECT_GT(found_at[13], found_at[2]) << "the second mode adds its own paths";
}

// A part one level above the lowest splits in two leaves. Each leaf's edges take the lowest level; the through-roads
// of each leaf, and the edges that enter it onto them, the part's level; and the part's own through-roads are found
// among those.
TEST(LevelProcessing, LiftsTheThroughRoadsOfEachHalfAndTheEdgesThatEnterOntoThem) {
  constexpr int level = kLowestLevel - 1;
  std::mt19937 random(5);
  GraphMaker maker(2);
  constexpr int32_t kSide = 20;
  const AnalysisGraph whole = RandomGrid(maker, kSide, random);
  std::vector<uint32_t> left;  // 200 junctions: split
  for (uint32_t row = 0; row < kSide; ++row) {
    for (uint32_t column = 0; column < kSide / 2; ++column) left.push_back(row * kSide + column + 1);
  }
  const HierarchyPartition part = ExtractPartition(whole, left);
  const size_t slots = whole.edges.size() / 2 + 1;

  // -1 stands for a road that has no level yet.
  EdgeLevels expected(slots, -1);
  BoundaryLevels expected_boundary;
  EdgeSet searched;
  const auto lift = [&](DirectedEdgeId id, int to) {
    int8_t& slot = expected[static_cast<size_t>(EdgeOfDirected(id))];
    // A smaller number is a higher level, and a road keeps the highest it is given: 5 gives way to
    // 4, but 4 does not give way to 5. The order of the calls therefore does not matter.
    if (slot < 0 || slot > to) slot = static_cast<int8_t>(to);
  };
  // ProcessPartitionLevel makes its own split of the same part at the same level, so this test
  // relies on Metis giving the same halves each time.
  const std::vector<HierarchyPartition> halves = PartitionGraphWithMetis(part, level, QuietLog());
  ASSERT_EQ(halves.size(), 2U);
  for (const HierarchyPartition& half : halves) {
    for (const auto& [id, road] : half.graph.edges) lift(id, kLowestLevel);
    const EdgeSet through = CheapestCrossings(half, {}, kLowestLevel);
    ASSERT_FALSE(through.empty());
    for (const DirectedEdgeId id : through) {
      lift(id, level);
      searched.insert(id);
    }
    for (const DirectedEdgeId id : half.entering) {
      const std::span<const int32_t> onward =
          half.graph.junctions.at(static_cast<uint32_t>(half.graph.edges.at(id).to));
      // An entering edge is lifted only if it leads onto a through-road. Otherwise the
      // through-road would end at the boundary of the half, and lifting the rest would be
      // needless.
      if (std::ranges::none_of(onward, [&](int32_t next) { return through.contains(static_cast<uint32_t>(next)); }))
        continue;
      lift(id, level);
      searched.insert(id);
      expected_boundary[static_cast<uint32_t>(EdgeOfDirected(id))] = level;
    }
  }

  EdgeLevels levels(slots, -1);
  BoundaryLevels boundary;
  const EdgeSet found = ProcessPartitionLevel(part, levels, boundary, level, QuietLog());
  // Roads of the whole network outside the part must still be at -1, since all slots are compared.
  EXPECT_EQ(levels, expected);
  using Levels = std::map<uint32_t, uint8_t>;
  // Copied into ordered maps, so that only the contents are compared.
  EXPECT_EQ(Levels(boundary.begin(), boundary.end()), Levels(expected_boundary.begin(), expected_boundary.end()));
  EXPECT_EQ(Sorted(found), Sorted(CheapestCrossings(part, searched, level)));
  EXPECT_FALSE(found.empty());
  EXPECT_GT(std::ranges::count(levels, level), 10);
}

}  // namespace
}  // namespace kovu::hierarchy

namespace kovu::hierarchy {
namespace {

TEST(Partitioning, HandsAWorkersErrorToTheCallerOnceAllHaveStopped) {
  for (const int workers : {0, 1, 3}) {
    std::vector<std::atomic<int>> calls(40);
    std::atomic<int> running = 0;
    EXPECT_THROW(ForEachInParallel(calls.size(), workers,
                                   [&](size_t i) {
                                     ++running;
                                     ++calls[i];
                                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                     // Comes before the throw, so that the item that fails is
                                     // counted as ended too.
                                     --running;
                                     if (i == 5)
                                       throw std::runtime_error("An unrecoverable Metis error was encountered");
                                   }),
                 std::runtime_error);
    // The error may reach the caller only when no item is still running, because the items use
    // variables of the caller's.
    EXPECT_EQ(running, 0) << workers;
    int made = 0;
    for (const std::atomic<int>& count : calls) {
      // No item may be handed to two workers.
      EXPECT_LE(count, 1);
      made += count;
    }
    EXPECT_LT(made, 40) << "no item starts after the error";
  }
}

TEST(Partitioning, DoesEveryItemOnTheCallerWhereNoWorkerCanStart) {
  // While this object lives, no thread can be started. The three workers asked for below never
  // come, and the work has to be done all the same.
  const kovu::test::NoNewThreads no_threads;
  std::vector<std::thread::id> done_on(40);
  // Each item writes a slot of its own, so the items need no lock between them.
  ForEachInParallel(done_on.size(), 3, [&](size_t i) { done_on[i] = std::this_thread::get_id(); });
  EXPECT_EQ(done_on, std::vector<std::thread::id>(40, std::this_thread::get_id()));
}

}  // namespace
}  // namespace kovu::hierarchy
