#pragma once

#include <cstdint>

#include "platform/network/attribute_values.h"

namespace kovu {

/// The minutes that it takes at a given time to cover what takes `free_flow_minutes` in free flow, on the edges of one
/// traffic record. The speed changes as the clock passes from slice to slice, which is why leaving later never means
/// arriving earlier.
double MinutesInTraffic(const Graph& graph, const HistoricalTraffic& traffic, uint32_t record, double free_flow_minutes,
                        When when);

}  // namespace kovu
