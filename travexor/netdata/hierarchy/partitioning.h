#pragma once

#include <functional>
#include <memory_resource>
#include <vector>

#include "travexor/netdata/hierarchy/level_processing.h"

namespace kovu::hierarchy {

/// Per edge ID: the level, the number of the connected subgraph (0xFFFFFFFF for none) and the boundary level.
struct EdgeHierarchy {
  EdgeLevels levels;
  std::vector<uint32_t> subgraphs;
  BoundaryLevels boundary;
};

inline constexpr uint32_t kNoSubgraph = 0xFFFFFFFF;

/// How many threads process the top-level parts: the setting MaxCPUForGH (3 by default, 6 under Wine), at most half
/// of the hardware threads, and at least one.
int WorkerCount();

/// Calls the body for each index on at most `workers` threads, at least one. Once a call has thrown, no further item
/// starts; the first error reaches the caller after every thread has stopped.
void ForEachInParallel(size_t count, int workers, const std::function<void(size_t)>& body);

/// Numbers, contracts, partitions and levels each connected subgraph, largest first; they are consumed. An error of
/// a worker reaches the caller once the other workers have stopped.
EdgeHierarchy ComputeSubgraphHierarchies(std::vector<AnalysisGraph>& subgraphs, int32_t edge_count,
                                         std::pmr::memory_resource& memory, int workers, const HierarchyLog& log);

/// The levels of one subgraph: all at the top when it has at most 2,048 junctions.
void PartitionHierarchyLevels(HierarchyPartition& partition, EdgeLevels& levels, BoundaryLevels& boundary, int workers,
                              const HierarchyLog& log);

}  // namespace kovu::hierarchy
