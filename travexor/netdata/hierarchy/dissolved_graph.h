#pragma once

#include <memory_resource>

#include "travexor/netdata/hierarchy/analysis_graph.h"

namespace kovu::hierarchy {

class HierarchyLog;

/// Contracts in place every chain of two-way edges that runs from a junction of three or more edges through
/// junctions of two to the next junction that does not have two: each direction becomes one edge under the ID of its
/// first edge, which lists the chain's edges and costs their sum. Edges that take part in a turn stay as they are.
/// Graphs of fewer than 512 junctions are left alone.
void DissolveGraph(AnalysisGraph& graph, std::pmr::memory_resource& memory, const HierarchyLog& log);

/// The sum of two costs: restricted when either is, unusable when either is.
double CombineCosts(double sum, double cost);

}  // namespace kovu::hierarchy
