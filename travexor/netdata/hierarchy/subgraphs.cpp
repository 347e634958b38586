/*
 * Splits an analysis graph into its connected parts and puts the part with the most junctions
 * first. Each round walks breadth-first from a junction not yet visited, then moves what it
 * reached out of the whole graph, so the caller's graph is used up on the way. A part without
 * junctions ends the rounds.
 */
#include "travexor/netdata/hierarchy/subgraphs.h"

#include <boost/unordered/unordered_flat_set.hpp>
#include <deque>

#include "travexor/netdata/hierarchy/hierarchy_log.h"

namespace kovu::hierarchy {
namespace {

using Visited = boost::unordered_flat_set<int32_t>;

template <class Map>
void MoveEntry(Map& from, Map& to, uint32_t key) {
  // A key that is not there is ignored, so an element listed at two junctions of a part moves
  // once.
  if (auto node = from.extract(key)) to.insert(std::move(node));
}

/// Empty when every junction has been visited.
AnalysisGraph ExtractNextSubgraph(AnalysisGraph& whole, Visited& visited) {
  AnalysisGraph part = whole.EmptyLike();
  auto start = whole.junctions.begin();
  while (start != whole.junctions.end() && visited.contains(static_cast<int32_t>(start->first))) ++start;
  if (start == whole.junctions.end()) return part;

  std::vector<int32_t> component;
  std::deque<int32_t> queue{static_cast<int32_t>(start->first)};
  while (!queue.empty()) {
    const int32_t junction = queue.front();
    queue.pop_front();
    // Junctions are marked when taken out of the queue, so one that several edges have queued is
    // still handled once.
    if (!visited.insert(junction).second) continue;
    const auto entry = whole.junctions.find(junction);
    // A junction that the graph does not hold is not followed, so that the part stays whole.
    if (entry == whole.junctions.end()) continue;
    component.push_back(junction);
    for (const int32_t id : entry->second) {
      // An edge is followed only towards its to end, so two junctions reach each other from either
      // side only if both directions are held.
      if (const auto edge = whole.edges.find(id); edge != whole.edges.end()) queue.push_back(edge->second.to);
    }
  }
  for (const int32_t junction : component) {
    // Moving waits until the walk is over, as the walk looks up edges in the whole graph. The
    // edges go before their junction, whose list names them.
    for (const int32_t id : whole.junctions.at(junction)) MoveEntry(whole.edges, part.edges, id);
    MoveEntry(whole.junctions, part.junctions, junction);
    if (const auto turns = whole.junction_turns.find(junction); turns != whole.junction_turns.end()) {
      for (const int32_t turn : turns->second) MoveEntry(whole.turns, part.turns, turn);
      MoveEntry(whole.junction_turns, part.junction_turns, junction);
    }
  }
  return part;
}

}  // namespace

std::vector<AnalysisGraph> FindDisconnectedSubgraphs(AnalysisGraph& whole, const HierarchyLog& log) {
  std::vector<AnalysisGraph> parts;
  if (whole.junctions.empty()) return parts;
  log.Write(L"Finding disconnected Subgraphs");
  Visited visited;
  visited.reserve(whole.junctions.size());
  for (;;) {
    AnalysisGraph part = ExtractNextSubgraph(whole, visited);
    if (part.junctions.empty()) break;
    parts.push_back(std::move(part));
  }
  size_t largest = 0;
  for (size_t i = 1; i < parts.size(); ++i) {
    // The strict comparison keeps the earliest of equals: parts of 3, 9 and 9 junctions end up as
    // 9, 3, 9.
    if (parts[i].junctions.size() > parts[largest].junctions.size()) largest = i;
  }
  if (largest != 0) std::swap(parts[0], parts[largest]);
  return parts;
}

}  // namespace kovu::hierarchy
