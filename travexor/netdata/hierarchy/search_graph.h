#pragma once

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>
#include <cstdint>
#include <memory_resource>
#include <span>
#include <vector>

#include "travexor/netdata/hierarchy/analysis_graph.h"

namespace kovu::hierarchy {

using EdgeSet = boost::unordered_flat_set<DirectedEdgeId>;

inline constexpr int32_t kNoSearchIndex = -1;

struct SearchEdge {
  /// Negative for an end that lies outside the graph: -2, -3, ..., a fresh one for each such end.
  int32_t from = 0;
  int32_t to = 0;
  std::span<const double> costs;
  uint8_t major_road = 0;
};

struct SearchTurn {
  /// Edge indexes in the order of travel; the first is kNoSearchIndex when an edge is not in the graph.
  std::span<const int32_t> edges;
  std::span<const double> costs;
};

/// An AnalysisGraph by index, for searches: junctions, edges and turns are numbered by their sorted IDs, and records
/// refer to each other by index. The cost arrays are the analysis graph's, which must outlive it.
class SearchGraph {
 public:
  /// Of all of the graph's edges, or of those in `only` when it is not empty.
  SearchGraph(const AnalysisGraph& graph, const EdgeSet& only = {});
  SearchGraph(const SearchGraph&) = delete;
  SearchGraph& operator=(const SearchGraph&) = delete;

  std::vector<std::span<const int32_t>> adjacency;  ///< By junction index: the edges that leave it.
  std::vector<std::span<const int32_t>>
      junction_turn_lists;  ///< By index of turn_junction_ids; -1 for a turn not held.
  std::vector<SearchEdge> edge_records;
  std::vector<SearchTurn> turn_records;
  std::vector<int32_t> junction_ids;
  std::vector<int32_t> turn_junction_ids;
  std::vector<DirectedEdgeId> edge_ids;
  std::vector<int32_t> turn_ids;
  std::vector<int32_t> twin_edge_index;  ///< kNoSearchIndex when the twin is not in the graph.
  TravelModeTraits modes;

  int32_t JunctionIndex(int32_t id) const { return Find(junction_ids, id); }
  int32_t EdgeIndex(DirectedEdgeId id) const { return Find(edge_ids, id); }
  int32_t TurnIndex(int32_t id) const { return Find(turn_ids, id); }
  int32_t TurnJunctionIndex(int32_t id) const { return Find(turn_junction_ids, id); }
  size_t JunctionCount() const { return junction_ids.size(); }
  size_t EdgeCount() const { return edge_ids.size(); }

 private:
  /// Numbers the junctions, the turn junctions, the turns and the edges kept by sorting their IDs.
  void NumberElements(const AnalysisGraph& graph, const EdgeSet& only);
  /// By junction, the edges kept that leave it.
  void ListAdjacentEdges(const AnalysisGraph& graph);
  void ListJunctionTurns(const AnalysisGraph& graph);
  /// The ends of each edge by junction index; an end outside the graph gets a placeholder of its own, from -2 down.
  void RecordEdges(const AnalysisGraph& graph);
  /// The edges of each turn by index; a turn with an edge outside the graph can never match.
  void RecordTurns(const AnalysisGraph& graph);

  template <class T>
  static int32_t Find(const std::vector<T>& sorted, T id) {
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), id);
    return at != sorted.end() && *at == id ? static_cast<int32_t>(at - sorted.begin()) : kNoSearchIndex;
  }

  std::pmr::monotonic_buffer_resource memory_;
};

}  // namespace kovu::hierarchy
