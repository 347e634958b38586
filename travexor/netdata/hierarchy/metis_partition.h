#pragma once

#include <vector>

#include "travexor/netdata/hierarchy/analysis_graph.h"
#include "travexor/netdata/hierarchy/search_graph.h"

namespace kovu::hierarchy {

class HierarchyLog;

/// A part of a graph: its inside junctions, every edge with at least one inside end and the turns filed at its
/// junctions. Entering edges come from outside to inside, leaving edges go from inside out.
struct HierarchyPartition {
  AnalysisGraph graph;
  EdgeSet entering;
  EdgeSet leaving;

  void Clear();
};

/// The undirected junction graph in compressed adjacency form, without loops or repeated neighbours, which METIS
/// needs for contiguous parts.
struct MetisGraph {
  std::vector<int32_t> xadj;
  std::vector<int32_t> adjncy;
  std::vector<uint32_t> junctions;  ///< By vertex.

  size_t VertexCount() const { return junctions.size(); }
};

MetisGraph BuildMetisGraph(const AnalysisGraph& graph);

/// How many parts METIS is asked for at a level: 2 below the top, and at the top one for each 3,650,000 edges, at
/// least 8. `directed_edges` counts both directions.
int PartCount(int level, size_t directed_edges);

/// Splits the partition with METIS at a level, 1 to 15, and returns its non-empty parts, largest first. On failure
/// METIS is tried once more with simpler settings; a second failure throws.
std::vector<HierarchyPartition> PartitionGraphWithMetis(const HierarchyPartition& partition, int level,
                                                        const HierarchyLog& log);

HierarchyPartition ExtractPartition(const AnalysisGraph& source, const std::vector<uint32_t>& junctions);

}  // namespace kovu::hierarchy
