#pragma once

#include <vector>

#include "travexor/netdata/hierarchy/analysis_graph.h"

namespace kovu::hierarchy {

class HierarchyLog;

/// Moves every junction, with the edges that leave it and the turns filed at it, into the connected part that holds
/// it. The part with the most junctions comes first (the first found of equals), the others in the order found.
/// Parts are found by following edges in their own direction from the junctions of the map in its order.
std::vector<AnalysisGraph> FindDisconnectedSubgraphs(AnalysisGraph& whole, const HierarchyLog& log);

}  // namespace kovu::hierarchy
