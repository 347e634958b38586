#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "platform/network/attribute_values.h"

namespace kovu {

/// Where daylight saving time begins or ends on the way: after `after` minutes of travel, in its direction of time, the
/// local clock reads `minutes` more than it would have.
struct ClockShift {
  double after = std::numeric_limits<double>::infinity();
  double minutes = 0;
};

/// The minutes that it takes at a given time to cover what takes `free_flow_minutes` in free flow, on the edges of one
/// traffic record. The speed changes as the clock passes from slice to slice, which is why leaving later never means
/// arriving earlier. `shifts` are the jumps of the clock on the way, in the order in which it meets them.
double MinutesInTraffic(const Graph& graph, const HistoricalTraffic& traffic, uint32_t record, double free_flow_minutes,
                        When when, std::span<const ClockShift> shifts = {});

}  // namespace kovu
