#pragma once

#include <memory_resource>
#include <vector>

#include "travexor/netdata/hierarchy/analysis_graph.h"
#include "travexor/netdata/hierarchy/travel_modes.h"

namespace kovu {
class NetworkDataset;
}

namespace kovu::hierarchy {

class HierarchyLog;

/// By edge ID: whether the edge is a major road, so that leaving it for a minor one costs a transition penalty. Major
/// roads are the features whose field "HIERARCHY" is at most 2, every edge of a split feature included.
std::vector<bool> MajorRoadEdges(const NetworkDataset& network, const HierarchyLog& log);

/// Reads every junction, both directions of every edge and every turn of a built network into an empty graph, with
/// the default values of the parameters. Turns are filed at the junction from which their last edge leaves, where a
/// search that completes them stands. Throws E_UNEXPECTED for a junction of more than 65,535 edges, and E_FAIL for a
/// network without travel modes or a turn of 65,535 edges or more.
void CacheNetworkDataset(const NetworkDataset& network, const std::vector<HierarchyTravelMode>& modes,
                         std::pmr::memory_resource& memory, const HierarchyLog& log, AnalysisGraph& graph);

}  // namespace kovu::hierarchy
