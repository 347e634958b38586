/*
 * Counts the connected pieces of a graph by merging the junctions at both ends of each arc into
 * sets. Edges are tallied at the representative of their set, which is final only once all joins
 * are done, so the tally must follow the whole first loop.
 */
#include "platform/network/connected_parts.h"

#include <algorithm>
#include <numeric>

namespace kovu {
namespace {

/// Junctions joined by edges, with path halving.
class JunctionSets {
 public:
  explicit JunctionSets(uint32_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), 0u); }

  uint32_t Find(uint32_t junction) {
    while (parent_[junction] != junction) junction = parent_[junction] = parent_[parent_[junction]];
    return junction;
  }
  void Join(uint32_t a, uint32_t b) { parent_[Find(a)] = Find(b); }

 private:
  std::vector<uint32_t> parent_;
};

}  // namespace

ConnectedParts FindConnectedParts(const Graph& graph) {
  JunctionSets sets(graph.JunctionCount());
  for (Arc arc = 0; arc < graph.ArcCount(); ++arc) sets.Join(graph.Tail(arc), graph.head[arc]);

  std::vector<uint32_t> edges_of_part(graph.JunctionCount(), 0);
  for (EdgeIndex edge = 0; edge < graph.EdgeCount(); ++edge)
    ++edges_of_part[sets.Find(graph.head[graph.along_arc[edge]])];

  ConnectedParts parts{.edges = graph.EdgeCount()};
  for (const uint32_t edges : edges_of_part) {
    // Junctions that represent no set, and those without edges, hold 0 and do not count.
    parts.count += edges > 0 ? 1 : 0;
    parts.largest_edges = std::max(parts.largest_edges, edges);
  }
  return parts;
}

}  // namespace kovu
