#include "platform/network/hierarchy/street_dissection.h"

#include <gmock/gmock.h>

#include <array>
#include <numeric>
#include <optional>
#include <set>
#include <string>

#include "tests/support/basics/no_new_threads.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/test_network.h"

namespace kovu::test {
namespace {

/// The states of a search that keeps no pending turns: each arc alone, stepping onto every arc that leaves its head.
struct ArcStates {
  explicit ArcStates(const Graph& graph) {
    for (Arc arc = 0; arc < graph.ArcCount(); ++arc) {
      arcs.push_back(arc);
      for (const Arc next : graph.ArcsFrom(graph.head[arc])) step_to.push_back(next);
      first_step.push_back(static_cast<uint32_t>(step_to.size()));
    }
  }
  StateSteps Steps() const { return {arcs, first_step, step_to}; }

  std::vector<Arc> arcs;
  std::vector<uint32_t> first_step{0};
  std::vector<uint32_t> step_to;
};

TEST(StreetDissection, RanksEachStateOnceAndTheSameOnAnyNumberOfThreads) {
  for (const int seed : {1, 2}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.columns = 14, .rows = 12}));
    const Graph& graph = town->graph();
    const ArcStates states(graph);
    const std::vector<uint32_t> alone = StreetDissectionRanks(graph, states.Steps(), {.most = 1});
    std::vector<uint32_t> sorted = alone;
    std::ranges::sort(sorted);
    std::vector<uint32_t> every(graph.ArcCount());
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(sorted, every);
    // Tiny parts on threads of their own, each cut tried side by side.
    const DissectionThreads many{.most = 8, .junctions_of_a_thread = 4, .junctions_of_side_by_side_cuts = 8};
    EXPECT_EQ(StreetDissectionRanks(graph, states.Steps(), many), alone);
    // As under a tight memory limit: the parts meant for other threads are ordered on this one.
    const NoNewThreads no_threads;
    EXPECT_EQ(StreetDissectionRanks(graph, states.Steps(), many), alone);
  }
}

// What makes the order a nested dissection: a few streets at the top, which no order by place or by number has, keep
// the streets below them apart.
TEST(StreetDissection, TheTopCutSeparatesTheStreetsBelowIt) {
  std::mt19937 random(3);
  const TestNetwork town(RandomStreetMap(random, {.columns = 14, .rows = 12}));
  const Graph& graph = town->graph();
  const ArcStates states(graph);
  const std::vector<uint32_t> rank = StreetDissectionRanks(graph, states.Steps());
  // Take away the highest streets, both arcs of each, until what is left falls into more pieces.
  const auto pieces_below = [&](uint32_t top) {
    std::vector<uint32_t> piece(graph.ArcCount(), kNoIndex);
    uint32_t pieces = 0;
    for (Arc start = 0; start < graph.ArcCount(); ++start) {
      if (rank[start] >= top || piece[start] != kNoIndex) continue;
      std::vector<Arc> queue{start};
      piece[start] = pieces;
      for (size_t at = 0; at < queue.size(); ++at) {
        const Arc arc = queue[at];
        std::vector<Arc> joined;
        for (const Arc next : graph.ArcsFrom(graph.head[arc])) joined.push_back(next);
        for (const Arc before : graph.ArcsFrom(graph.Tail(arc))) joined.push_back(graph.opposite[before]);
        for (const Arc other : joined) {
          if (rank[other] < top && piece[other] == kNoIndex) {
            piece[other] = pieces;
            queue.push_back(other);
          }
        }
      }
      ++pieces;
    }
    return pieces;
  };
  const uint32_t whole = pieces_below(graph.ArcCount());
  uint32_t top = graph.ArcCount();
  while (top > 0 && pieces_below(top) == whole) top -= 2;
  const uint32_t cut = (graph.ArcCount() - top) / 2;
  EXPECT_LE(cut, graph.EdgeCount() / 15) << "of " << graph.EdgeCount() << " streets";
  EXPECT_GT(cut, 0u);
}

/// A graph of the given junctions and streets alone, both arcs of each street leaving its ends in the order given.
class BareGraph {
 public:
  BareGraph(std::vector<JunctionPoint> points, const std::vector<std::pair<uint32_t, uint32_t>>& streets)
      : points_(std::move(points)), oids_(points_.size()) {
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> leaving(points_.size());  // (edge, against)
    for (uint32_t edge = 0; edge < streets.size(); ++edge) {
      leaving[streets[edge].first].emplace_back(edge, 0);
      leaving[streets[edge].second].emplace_back(edge, 1);
    }
    std::vector<std::array<Arc, 2>> arc_of(streets.size());
    first_arc_.push_back(0);
    for (uint32_t junction = 0; junction < points_.size(); ++junction) {
      for (const auto& [edge, against] : leaving[junction]) {
        arc_of[edge][against] = static_cast<Arc>(arc_edge_.size());
        arc_edge_.push_back(2 * edge + against);
        head_.push_back(against != 0 ? streets[edge].first : streets[edge].second);
      }
      first_arc_.push_back(static_cast<Arc>(arc_edge_.size()));
    }
    opposite_.resize(arc_edge_.size());
    for (uint32_t edge = 0; edge < streets.size(); ++edge) {
      opposite_[arc_of[edge][0]] = arc_of[edge][1];
      opposite_[arc_of[edge][1]] = arc_of[edge][0];
      along_.push_back(arc_of[edge][0]);
    }
    graph_.emplace(GraphArrays{.first_arc = first_arc_,
                               .junction_point = points_,
                               .junction_oid = oids_,
                               .head = head_,
                               .opposite = opposite_,
                               .arc_edge = arc_edge_,
                               .along_arc = along_});
  }
  const Graph& graph() const { return *graph_; }

 private:
  std::vector<JunctionPoint> points_;
  std::vector<int64_t> oids_;
  std::vector<Arc> first_arc_, head_, opposite_, along_;
  std::vector<uint32_t> arc_edge_;
  std::optional<Graph> graph_;
};

/// Each arc's own state, and a second one on every third arc, as a turn pending on it would be; each steps onto the
/// states of the arcs that leave its head.
struct StatesWithPending {
  explicit StatesWithPending(const Graph& graph) {
    std::vector<uint32_t> pending_of(graph.ArcCount(), kNoIndex);
    for (Arc arc = 0; arc < graph.ArcCount(); ++arc) arcs.push_back(arc);
    for (Arc arc = 0; arc < graph.ArcCount(); arc += 3) {
      pending_of[arc] = static_cast<uint32_t>(arcs.size());
      arcs.push_back(arc);
    }
    for (const Arc arc : arcs) {
      for (const Arc next : graph.ArcsFrom(graph.head[arc])) {
        step_to.push_back(next);
        if (pending_of[next] != kNoIndex) step_to.push_back(pending_of[next]);
      }
      first_step.push_back(static_cast<uint32_t>(step_to.size()));
    }
  }
  StateSteps Steps() const { return {arcs, first_step, step_to}; }

  std::vector<Arc> arcs;
  std::vector<uint32_t> first_step{0};
  std::vector<uint32_t> step_to;
};

/// A grid of streets, its junctions `spacing` apart from (x, y), numbered on after those already there.
void AddGrid(std::vector<JunctionPoint>& points, std::vector<std::pair<uint32_t, uint32_t>>& streets, uint32_t size,
             double x, double y, double spacing) {
  const auto first = static_cast<uint32_t>(points.size());
  for (uint32_t i = 0; i < size * size; ++i) {
    points.push_back({x + spacing * (i % size), y + spacing * (i / size)});
    if (i % size + 1 < size) streets.emplace_back(first + i, first + i + 1);
    if (i / size + 1 < size) streets.emplace_back(first + i, first + i + size);
  }
}

// Networks that a build may well meet: streets that loop back to their junction, parallel streets, junctions with no
// street, pieces apart, a single street, and junctions all in one place.
TEST(StreetDissection, OrdersOddNetworksWholeAndAlikeOnAnyNumberOfThreads) {
  struct Case {
    std::string name;
    std::vector<JunctionPoint> points;
    std::vector<std::pair<uint32_t, uint32_t>> streets;
  };
  std::vector<Case> cases;
  cases.push_back({"one street", {{0, 0}, {100, 0}}, {{0, 1}}});
  {
    Case& odd = cases.emplace_back(Case{"loops, parallel streets, lone junctions and pieces apart"});
    AddGrid(odd.points, odd.streets, 9, 0, 0, 100);
    AddGrid(odd.points, odd.streets, 7, 5000, 0, 100);
    for (uint32_t junction = 0; junction < 81; junction += 5) odd.streets.emplace_back(junction, junction);
    for (uint32_t junction = 81; junction < 120; junction += 4) odd.streets.emplace_back(junction, junction + 1);
    for (int lone = 0; lone < 5; ++lone) odd.points.push_back({-100.0 * lone, 900});
  }
  {
    Case& loops = cases.emplace_back(Case{"a junction of many loops"});
    loops.points = {{0, 0}, {100, 0}};
    loops.streets.emplace_back(0, 1);
    for (int loop = 0; loop < 40; ++loop) loops.streets.emplace_back(0, 0);
  }
  {
    Case& parallel = cases.emplace_back(Case{"two junctions and many parallel streets"});
    parallel.points = {{0, 0}, {100, 0}};
    for (int street = 0; street < 50; ++street) parallel.streets.emplace_back(0, 1);
  }
  {
    Case& heap = cases.emplace_back(Case{"junctions all in one place"});
    AddGrid(heap.points, heap.streets, 12, 0, 0, 0);
  }
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const BareGraph bare(each.points, each.streets);
    const StatesWithPending states(bare.graph());
    const std::vector<uint32_t> alone = StreetDissectionRanks(bare.graph(), states.Steps(), {.most = 1});
    std::vector<uint32_t> sorted = alone;
    std::ranges::sort(sorted);
    std::vector<uint32_t> every(states.arcs.size());
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(sorted, every);
    const DissectionThreads many{.most = 8, .junctions_of_a_thread = 2, .junctions_of_side_by_side_cuts = 2};
    EXPECT_EQ(StreetDissectionRanks(bare.graph(), states.Steps(), many), alone);
  }
}

// Two towns joined by one street: that street, both its directions and the turn pending on it, ranks above them all.
TEST(StreetDissection, TheOneStreetBetweenTwoTownsRanksAboveThem) {
  std::vector<JunctionPoint> points;
  std::vector<std::pair<uint32_t, uint32_t>> streets;
  AddGrid(points, streets, 7, 0, 0, 100);
  AddGrid(points, streets, 7, 3000, 1000, 100);
  const auto bridge = static_cast<EdgeIndex>(streets.size());
  streets.emplace_back(3 * 7 + 6, 49 + 3 * 7);
  const BareGraph bare(points, streets);
  const Graph& graph = bare.graph();
  const StatesWithPending states(graph);
  const std::vector<uint32_t> rank = StreetDissectionRanks(graph, states.Steps());
  std::set<uint32_t> top;
  for (uint32_t state = 0; state < states.arcs.size(); ++state) {
    if (graph.EdgeOf(states.arcs[state]) == bridge) top.insert(rank[state]);
  }
  ASSERT_GE(top.size(), 2u);
  EXPECT_EQ(*top.begin(), states.arcs.size() - top.size());
  EXPECT_EQ(*top.rbegin(), states.arcs.size() - 1);
}

}  // namespace
}  // namespace kovu::test
