/*
 * Shrinks a large routing graph by replacing each run of two-way edges through pass-through
 * junctions with one edge per direction. Edges are tried in turn as the start of a chain; the
 * trace fills one shared chain record, and the merge then rewrites the chain's first edge and that
 * edge's twin in place. Edges and junctions that became redundant are noted during the walk and
 * erased after it. For a road A-B-C with B in the middle, A→B becomes A→C, B→A becomes C→A, and
 * B→C, C→B and B itself disappear.
 */
#include "travexor/netdata/hierarchy/dissolved_graph.h"

#include <algorithm>
#include <boost/unordered/unordered_flat_set.hpp>
#include <cmath>
#include <string>
#include <vector>

#include "travexor/netdata/hierarchy/hierarchy_log.h"

namespace kovu::hierarchy {
namespace {

constexpr size_t kLeastJunctionsToDissolve = 512;

using IdSet = boost::unordered_flat_set<uint32_t>;

struct Chain {
  std::vector<int32_t> forward;
  std::vector<int32_t> reverse;  ///< reverse[k] is the twin of forward[k].
  std::vector<int32_t> interior;
  int32_t end = -1;
};

class GraphDissolver {
 public:
  // Both directions of a turn's edges are barred, since merging a chain rewrites or erases twins
  // as well, and a turn could then name an edge that is gone.
  GraphDissolver(AnalysisGraph& graph, std::pmr::memory_resource& memory) : graph_(graph), memory_(memory) {
    for (const auto& [id, turn] : graph_.turns) {
      for (const int32_t edge : turn.edges) {
        turn_edges_.insert(static_cast<uint32_t>(edge));
        turn_edges_.insert(TwinOf(static_cast<uint32_t>(edge)));
      }
    }
  }

  void Run() {
    IdSet processed;
    IdSet removed_edges;
    IdSet removed_junctions;
    for (const auto& [id, edge] : graph_.edges) {
      if (processed.contains(id) || turn_edges_.contains(id)) continue;
      if (!Trace(id, edge)) continue;
      const int32_t start = edge.from;
      Merge(chain_.forward, start, chain_.end);
      Merge(chain_.reverse, chain_.end, start);
      // The end junction still lists the last reverse edge, which is about to be erased. The
      // merged reverse edge lives under the ID of the first edge's twin, so that ID takes its
      // place; the start's list already holds the right one.
      for (int32_t& leaving : Leaving(chain_.end)) {
        if (leaving == chain_.reverse.back()) leaving = chain_.reverse.front();
      }
      for (const int32_t junction : chain_.interior) removed_junctions.insert(static_cast<uint32_t>(junction));
      // Marking both directions keeps the chain from being contracted again when the loop meets it
      // from its far end.
      for (size_t k = 0; k < chain_.forward.size(); ++k) {
        processed.insert(static_cast<uint32_t>(chain_.forward[k]));
        processed.insert(static_cast<uint32_t>(chain_.reverse[k]));
        if (k == 0) continue;
        removed_edges.insert(static_cast<uint32_t>(chain_.forward[k]));
        removed_edges.insert(static_cast<uint32_t>(chain_.reverse[k]));
      }
    }
    // Erasing inside the loop would disturb the iteration over the same map; merging changes only
    // the values, so it may run there.
    for (const uint32_t id : removed_edges) graph_.edges.erase(id);
    for (const uint32_t id : removed_junctions) graph_.junctions.erase(id);
  }

 private:
  size_t Degree(int32_t junction) const {
    const auto found = graph_.junctions.find(junction);
    return found == graph_.junctions.end() ? 0 : found->second.size();
  }

  /// The junction's list, which the merge may change: its arrays belong to the run.
  std::span<int32_t> Leaving(int32_t junction) {
    const std::span<const int32_t> list = graph_.junctions.at(junction);
    return {const_cast<int32_t*>(list.data()), list.size()};
  }

  // Walks through junctions with exactly two leaving edges, of which one must be the twin of the
  // edge just taken and the other is the way on. A false result leaves the graph untouched, and
  // the next call resets the half-filled chain.
  bool Trace(uint32_t start, const GraphEdge& edge) {
    chain_ = {};
    if (Degree(edge.from) <= 2 || Degree(edge.to) != 2 || turn_edges_.contains(start)) return false;
    chain_.forward.push_back(static_cast<int32_t>(start));
    chain_.reverse.push_back(static_cast<int32_t>(TwinOf(start)));
    int32_t at = edge.to;
    while (Degree(at) == 2) {
      const std::span<const int32_t> two = graph_.junctions.at(at);
      const int32_t back = chain_.reverse.back();
      int32_t next = 0;
      if (two[0] == back) {
        next = two[1];
      } else if (two[1] == back) {
        next = two[0];
      } else {
        return false;  // one-way roads: no way back through this junction
      }
      // A single turn edge gives up the whole chain, not just the stretch beyond it.
      if (turn_edges_.contains(static_cast<uint32_t>(next))) return false;
      const auto found = graph_.edges.find(next);
      if (found == graph_.edges.end()) return false;
      chain_.forward.push_back(next);
      chain_.reverse.push_back(static_cast<int32_t>(TwinOf(static_cast<uint32_t>(next))));
      chain_.interior.push_back(at);
      at = found->second.to;
      if (at == edge.from) break;  // a loop back to where it began
    }
    chain_.end = at;
    return chain_.forward.size() >= 2 && at > 0;
  }

  void Merge(const std::vector<int32_t>& ids, int32_t from, int32_t to) {
    GraphEdge& merged = graph_.edges.at(ids.front());
    const size_t modes = graph_.TravelModeCount();
    // The first part is the merged edge itself, so the sums must be complete before its costs are
    // overwritten.
    std::vector<double> sums(modes, 0.0);
    for (const int32_t id : ids) {
      const GraphEdge& part = graph_.edges.at(id);
      for (size_t t = 0; t < modes; ++t) sums[t] = CombineCosts(sums[t], part.costs[t]);
    }
    // The member list lives in the caller's memory resource, which must outlast the graph.
    const std::span<int32_t> members = Allocate(memory_, ids.size(), 0);
    std::ranges::copy(ids, members.begin());
    merged.from = from;
    merged.to = to;
    merged.members = members;
    std::ranges::copy(sums, merged.costs.begin());
  }

  AnalysisGraph& graph_;
  std::pmr::memory_resource& memory_;
  IdSet turn_edges_;
  Chain chain_;
};

std::wstring CountsText(const AnalysisGraph& graph) {
  return std::to_wstring(graph.junctions.size()) + L", " + std::to_wstring(graph.edges.size());
}

}  // namespace

double CombineCosts(double sum, double cost) {
  // The unusable marker is tested first so that it is passed on rather than added to. Restricted
  // costs are negative and add by magnitude: 5 and -3 give -8, and -8 with 2 gives -10.
  if (sum == kUnusable || cost == kUnusable) return kUnusable;
  if (sum >= 0 && cost >= 0) return sum + cost;
  return -(std::abs(sum) + std::abs(cost));
}

void DissolveGraph(AnalysisGraph& graph, std::pmr::memory_resource& memory, const HierarchyLog& log) {
  if (graph.junctions.size() < kLeastJunctionsToDissolve) return;
  log.Write(L"Input graph junction, edge counts: " + CountsText(graph));
  GraphDissolver(graph, memory).Run();
  log.Write(L"Dissolved graph junction, edge counts: " + CountsText(graph));
}

}  // namespace kovu::hierarchy
