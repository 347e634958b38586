#pragma once

#include <cstdint>
#include <vector>

#include "travexor/netdata/hierarchy/partitioning.h"

namespace kovu {
class NetworkDataset;
}

namespace kovu::hierarchy {

class BeaconCache;
class HierarchyLog;

/// By source ID, then object ID: the first edge of each feature, read while the network is still built.
using FeatureEdges = boost::unordered_flat_map<int32_t, boost::unordered_flat_map<int64_t, int32_t>>;

FeatureEdges MapFeaturesToEdges(const NetworkDataset& network);

/// Writes Kovu_Hier, Kovu_HF, Kovu_SubgraphID and the beacon fields of every edge feature. An edge without a level
/// gets the lowest level of the network, a feature without an edge the subgraph -1. The edits are saved every
/// max(500,000, edges / 5) rows; a failure discards those since the last save and throws.
void UpdateSourceFeatureFields(NetworkDataset& network, const FeatureEdges& feature_edges,
                               const EdgeHierarchy& hierarchy, BeaconCache& cache, const HierarchyLog& log);

}  // namespace kovu::hierarchy
