#pragma once

#include "platform/network/builder/connectivity.h"

namespace kovu::network_builder {

/// Renumbers the junctions along a Hilbert curve, so that those near each other on the map are near in memory.
void SortJunctionsByPlace(Topology& topology);

}  // namespace kovu::network_builder
