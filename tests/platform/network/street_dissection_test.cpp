#include "platform/network/hierarchy/street_dissection.h"

#include <gmock/gmock.h>

#include <numeric>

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

}  // namespace
}  // namespace kovu::test
