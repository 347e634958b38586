#pragma once

#include <span>
#include <vector>

#include "platform/network/builder/source_features.h"

namespace kovu::network_builder {

/// Adds the turn features to a graph that has its junctions and edges, and returns the feature of each turn. A turn
/// that is broken, or that a search could not recognise, is reported and left out.
std::vector<FeatureRef> AddTurns(BuildContext& build, std::span<const SourceFeatures> sources);

}  // namespace kovu::network_builder
