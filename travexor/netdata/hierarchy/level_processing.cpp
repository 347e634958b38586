/*
 * Ranks edges by how far up a recursive bisection they still matter: an edge needed only inside a
 * small part keeps a high number, while one on cheapest paths across large parts ends with a low
 * one. The recursion finishes the small parts first, and each part returns its crossing edges to
 * its parent. The parent joins those of its halves with the edges that enter them and searches
 * that reduced set for its own crossing paths. The calls share one level table and one boundary
 * table, in which the smallest value wins, so a later write cannot raise an entry.
 */
#include "travexor/netdata/hierarchy/level_processing.h"

#include "travexor/netdata/hierarchy/hierarchy_log.h"
#include "travexor/netdata/hierarchy/shortest_paths.h"
#include "travexor/netdata/hierarchy/travel_modes.h"

namespace kovu::hierarchy {
namespace {

constexpr size_t kMostLeafJunctions = 128;
/// An inside junction that more boundary edges touch lies on every path through the part.
constexpr int kMostQuietBoundaryEdges = 3;
constexpr int kReportedLevel = 4;

void Merge(EdgeSet& into, const EdgeSet& from) { into.insert(from.begin(), from.end()); }

void SetLevel(EdgeLevels& levels, DirectedEdgeId id, int level) {
  const auto slot = static_cast<size_t>(EdgeOfDirected(id));
  // IDs beyond the table are ignored.
  if (slot >= levels.size()) return;
  int8_t& value = levels[slot];
  // An edge at 9 drops to 6 when 6 arrives, and a later 7 leaves it at 6.
  if (value < 0 || value > level) value = static_cast<int8_t>(level);
}

/// Fills the sources (outside ends of entering edges) and targets (outside ends of leaving edges), and adds to `out`
/// the chains of the boundary edges at busy inside junctions.
void CollectBoundaryEnds(const HierarchyPartition& partition, const SearchGraph& search, std::vector<int32_t>& sources,
                         std::vector<int32_t>& targets, EdgeSet& out) {
  boost::unordered_flat_map<int32_t, int> busy;
  std::vector<std::pair<DirectedEdgeId, int32_t>> boundary;  // edge, inside end
  for (const DirectedEdgeId id : partition.entering) {
    const int32_t e = search.EdgeIndex(id);
    // A boundary edge outside the searched set has no record here, so it gives neither an end nor
    // a count.
    if (e == kNoSearchIndex) continue;
    const SearchEdge& edge = search.edge_records[static_cast<size_t>(e)];
    sources.push_back(edge.from);
    ++busy[edge.to];
    boundary.emplace_back(id, edge.to);
  }
  for (const DirectedEdgeId id : partition.leaving) {
    const int32_t e = search.EdgeIndex(id);
    if (e == kNoSearchIndex) continue;
    const SearchEdge& edge = search.edge_records[static_cast<size_t>(e)];
    targets.push_back(edge.to);
    ++busy[edge.from];
    boundary.emplace_back(id, edge.from);
  }
  for (const auto& [id, inside] : boundary) {
    // Two two-way roads that meet at one inside junction count four boundary edges there, above
    // the limit of three, so the members of their chains are taken without a search. A single such
    // road counts two and is left to the search.
    if (busy[inside] <= kMostQuietBoundaryEdges) continue;
    const GraphEdge& edge = partition.graph.edges.at(id);
    for (const int32_t member : edge.members) {
      out.insert(static_cast<uint32_t>(member));
      out.insert(TwinOf(static_cast<uint32_t>(member)));
    }
  }
}

}  // namespace

void AssignLevel(const GraphEdge& edge, DirectedEdgeId id, EdgeLevels& levels, int level) {
  // A chain's own ID needs no separate call, since dissolving puts it first among the members.
  if (edge.members.empty()) return SetLevel(levels, id, level);
  for (const int32_t member : edge.members) SetLevel(levels, static_cast<uint32_t>(member), level);
}

void AssignLevelToAllEdges(const AnalysisGraph& graph, EdgeLevels& levels, int level) {
  for (const auto& [id, edge] : graph.edges) AssignLevel(edge, id, levels, level);
}

void AssignLevelToEdgeSet(const EdgeSet& set, const AnalysisGraph& graph, EdgeLevels& levels, int level) {
  for (const DirectedEdgeId id : set) {
    // The set can hold members of chains, which are not edges of this graph under their own IDs;
    // they are passed over.
    if (const auto edge = graph.edges.find(id); edge != graph.edges.end()) AssignLevel(edge->second, id, levels, level);
  }
}

// Suppose this runs at level 4 and a half is small enough to be a leaf. All edges of the half get
// 5, those that cross it then get 4 here, and those that also cross this part get 3 from the
// caller.
EdgeSet ProcessPartitionLevel(const HierarchyPartition& partition, EdgeLevels& levels, BoundaryLevels& boundary,
                              int level, const HierarchyLog& log) {
  EdgeSet searched;
  if (level == kLowestLevel || partition.graph.junctions.size() <= kMostLeafJunctions) {
    AssignLevelToAllEdges(partition.graph, levels, level);
  } else {
    for (const HierarchyPartition& half : PartitionGraphWithMetis(partition, level, log)) {
      const EdgeSet through = ProcessPartitionLevel(half, levels, boundary, level + 1, log);
      Merge(searched, through);
      // The entry edges join the set because the crossing paths of the halves alone could lack the
      // links from one half to the other.
      Merge(searched, CollectEntryEdges(half, through, boundary, levels, level));
      AssignLevelToEdgeSet(through, partition.graph, levels, level);
      if (level == kReportedLevel) log.Write(L"A level " + std::to_wstring(level) + L" partition was processed");
    }
  }
  // For an unsplit part the set is still empty, which the search takes as no limit at all. A split
  // part whose halves yielded nothing is searched whole in the same way.
  return FindPartitionThroughEdges(partition, searched, level);
}

EdgeSet FindPartitionThroughEdges(const HierarchyPartition& partition, const EdgeSet& searched, int level) {
  const SearchGraph search(partition.graph, searched);
  EdgeSet out;
  out.reserve(searched.empty() ? search.EdgeCount() : searched.size());
  std::vector<int32_t> sources;
  std::vector<int32_t> targets;
  CollectBoundaryEnds(partition, search, sources, targets, out);
  // One search space serves all modes and sources, so it is not built anew for each search.
  SearchSpace space(search);
  for (size_t mode = 0; mode < search.modes.size(); ++mode) {
    // A travel mode like an earlier one would find the same paths again.
    if (search.modes.minimum_levels[mode] > level || search.modes.RepeatsAnEarlierMode(mode)) continue;
    const SearchOptions options{.travel_mode = mode,
                                .forward = true,
                                .u_turns_allowed = search.modes.u_turns_allowed[mode],
                                .use_turns = true,
                                .negative_cost_blocks = true,
                                .use_transition_penalty = true};
    // The searches add to one set, so a path of a single mode is enough to keep an edge.
    for (const int32_t source : sources) SearchShortestPaths(search, source, targets, options, space, &out);
  }
  return out;
}

EdgeSet CollectEntryEdges(const HierarchyPartition& half, const EdgeSet& through, BoundaryLevels& boundary,
                          EdgeLevels& levels, int level) {
  EdgeSet entries;
  for (const DirectedEdgeId id : half.entering) {
    const auto found = half.graph.edges.find(id);
    if (found == half.graph.edges.end()) continue;
    const GraphEdge& edge = found->second;
    const auto inside = half.graph.junctions.find(edge.to);
    if (inside == half.graph.junctions.end()) continue;
    // An entering edge counts only if an edge leaving its inside junction crosses the half;
    // otherwise no crossing path goes on from there.
    const bool leads_through = std::ranges::any_of(
        inside->second, [&](int32_t leaving) { return through.contains(static_cast<uint32_t>(leaving)); });
    if (!leads_through) continue;
    entries.insert(id);
    for (const int32_t member : edge.members) entries.insert(static_cast<uint32_t>(member));
    const auto slot = static_cast<uint32_t>(EdgeOfDirected(id));
    const auto [entry, inserted] = boundary.try_emplace(slot, static_cast<uint8_t>(level));
    // An existing entry is kept by try_emplace, so a larger one is lowered here: at level 5, an
    // old 7 becomes 5 and an old 3 stays.
    if (!inserted && entry->second > level) entry->second = static_cast<uint8_t>(level);
    // An edge may have no members, so its own ID is set as well.
    SetLevel(levels, id, level);
    for (const int32_t member : edge.members) SetLevel(levels, static_cast<uint32_t>(member), level);
  }
  return entries;
}

}  // namespace kovu::hierarchy
