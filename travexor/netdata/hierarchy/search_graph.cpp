/*
 * Turns an AnalysisGraph keyed by ID into flat arrays in which junctions, edges and turns refer to
 * each other by position. The constructor numbers the elements first, because the later steps
 * translate IDs through the sorted ID lists. The records follow the order of those lists, so
 * position i in a record array belongs to position i in its ID list. The index lists are allocated
 * from memory_ and live as long as the graph object.
 */
#include "travexor/netdata/hierarchy/search_graph.h"

#include <algorithm>

namespace kovu::hierarchy {
namespace {

template <class Map, class T = uint32_t>
std::vector<T> SortedKeys(const Map& map) {
  std::vector<T> keys;
  keys.reserve(map.size());
  // The cast comes before the sort, so the order is that of T, which the binary search in Find
  // relies on.
  for (const auto& entry : map) keys.push_back(static_cast<T>(entry.first));
  std::ranges::sort(keys);
  return keys;
}

}  // namespace

SearchGraph::SearchGraph(const AnalysisGraph& graph, const EdgeSet& only) : modes(graph.modes) {
  NumberElements(graph, only);
  ListAdjacentEdges(graph);
  ListJunctionTurns(graph);
  RecordEdges(graph);
  RecordTurns(graph);
  twin_edge_index.reserve(edge_ids.size());
  for (const DirectedEdgeId id : edge_ids) twin_edge_index.push_back(EdgeIndex(TwinOf(id)));
}

void SearchGraph::NumberElements(const AnalysisGraph& graph, const EdgeSet& only) {
  junction_ids = SortedKeys<decltype(graph.junctions), int32_t>(graph.junctions);
  turn_junction_ids = SortedKeys<decltype(graph.junction_turns), int32_t>(graph.junction_turns);
  turn_ids = SortedKeys<decltype(graph.turns), int32_t>(graph.turns);
  edge_ids.reserve(only.empty() ? graph.edges.size() : only.size());
  for (const auto& [id, edge] : graph.edges) {
    // An ID in the set that the graph lacks is passed over, as the loop runs over the graph's own
    // edges.
    if (only.empty() || only.contains(id)) edge_ids.push_back(id);
  }
  std::ranges::sort(edge_ids);
}

void SearchGraph::ListAdjacentEdges(const AnalysisGraph& graph) {
  adjacency.reserve(junction_ids.size());
  std::vector<int32_t> scratch;
  for (const int32_t junction : junction_ids) {
    scratch.clear();
    for (const int32_t id : graph.junctions.at(junction)) {
      if (const int32_t index = EdgeIndex(id); index != kNoSearchIndex) scratch.push_back(index);
    }
    const std::span<int32_t> list = Allocate(memory_, scratch.size(), 0);
    std::ranges::copy(scratch, list.begin());
    adjacency.push_back(list);
  }
}

void SearchGraph::ListJunctionTurns(const AnalysisGraph& graph) {
  for (const int32_t junction : turn_junction_ids) {
    const std::span<const int32_t> turns = graph.junction_turns.at(junction);
    const std::span<int32_t> list = Allocate(memory_, turns.size(), 0);
    std::ranges::transform(turns, list.begin(), [&](int32_t turn) { return TurnIndex(turn); });
    junction_turn_lists.push_back(list);
  }
}

void SearchGraph::RecordEdges(const AnalysisGraph& graph) {
  // Each outside end gets its own number, so two of them never look like the same junction: a
  // first edge with both ends outside gets from -2 and to -3. The value -1 is left to
  // kNoSearchIndex.
  int32_t next_outside = -2;
  const auto index_of_end = [&](int32_t junction) {
    const int32_t index = JunctionIndex(junction);
    return index != kNoSearchIndex ? index : next_outside--;
  };
  edge_records.reserve(edge_ids.size());
  for (const DirectedEdgeId id : edge_ids) {
    const GraphEdge& edge = graph.edges.at(id);
    const int32_t from = index_of_end(edge.from);
    const int32_t to = index_of_end(edge.to);
    edge_records.push_back({from, to, edge.costs, edge.major_road});
  }
}

void SearchGraph::RecordTurns(const AnalysisGraph& graph) {
  for (const int32_t id : turn_ids) {
    const GraphTurn& turn = graph.turns.at(id);
    const std::span<int32_t> edges = Allocate(memory_, turn.edges.size(), 0);
    std::ranges::transform(turn.edges, edges.begin(), [&](int32_t edge) { return EdgeIndex(edge); });
    // A gap anywhere is shown at the front, so the first entry alone tells that the turn cannot
    // match: {4, -1, 7} becomes {-1, -1, 7}.
    if (std::ranges::find(edges, kNoSearchIndex) != edges.end() && !edges.empty()) edges[0] = kNoSearchIndex;
    turn_records.push_back({edges, turn.costs});
  }
}

}  // namespace kovu::hierarchy
