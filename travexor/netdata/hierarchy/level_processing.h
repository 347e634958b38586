#pragma once

#include <cstdint>
#include <vector>

#include "travexor/netdata/hierarchy/metis_partition.h"

namespace kovu::hierarchy {

/// By edge ID, the smallest level given to the edge; -1 for none.
using EdgeLevels = std::vector<int8_t>;
/// Edge ID → the smallest level at which the edge entered a part whose through-edges it leads to.
using BoundaryLevels = boost::unordered_flat_map<uint32_t, uint8_t>;

/// Gives a level to an edge, or to every edge a contracted chain stands for, unless it has a smaller one.
void AssignLevel(const GraphEdge& edge, DirectedEdgeId id, EdgeLevels& levels, int level);

void AssignLevelToAllEdges(const AnalysisGraph& graph, EdgeLevels& levels, int level);
void AssignLevelToEdgeSet(const EdgeSet& set, const AnalysisGraph& graph, EdgeLevels& levels, int level);

/// Splits the partition in two, handles each half one level deeper, and returns the edges of the cheapest paths that
/// cross it from its entering to its leaving edges. Parts of at most 128 junctions, and level 15, are not split:
/// all their edges get the level.
EdgeSet ProcessPartitionLevel(const HierarchyPartition& partition, EdgeLevels& levels, BoundaryLevels& boundary,
                              int level, const HierarchyLog& log);

/// The through-edges of the partition among `searched` (all of its edges when that is empty), for every travel mode
/// that takes part at the level.
EdgeSet FindPartitionThroughEdges(const HierarchyPartition& partition, const EdgeSet& searched, int level);

/// The entering edges of a half that lead into its through-edges; they and their members get the level, and enter
/// the boundary map at it.
EdgeSet CollectEntryEdges(const HierarchyPartition& half, const EdgeSet& through, BoundaryLevels& boundary,
                          EdgeLevels& levels, int level);

}  // namespace kovu::hierarchy
