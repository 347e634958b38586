#pragma once

#include "platform/network/builder/build_context.h"

namespace kovu::network_builder {

/// Adds the historical traffic to a graph that has its edges.
void AddTraffic(BuildContext& build, const HistoricalTraffic& traffic);

}  // namespace kovu::network_builder
