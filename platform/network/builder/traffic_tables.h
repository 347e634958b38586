#pragma once

#include <span>

#include "platform/network/builder/build_context.h"
#include "platform/network/builder/connectivity.h"

namespace kovu::network_builder {

/// Adds the historical traffic to a graph that has its edges, which are `edges` in the same order.
void AddTraffic(BuildContext& build, const HistoricalTraffic& traffic, std::span<const EdgeDraft> edges);

}  // namespace kovu::network_builder
