#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kovu::lmd {

struct StopSequences {
  std::vector<int32_t> numbers;  ///< One a stop, in route order; the route's start is 0.
  int64_t multiplier = 1;        ///< The anchors' Sequences were multiplied by this to make room; 1 when not.
  /// False where some number would pass the largest long, as a large gap on a long route does; `numbers` then holds
  /// nothing of use.
  bool fit = true;
};

/// Numbers the stops of a route `gap` apart. An anchor, an order that keeps its route and relative sequence, keeps its
/// Sequence (`anchors` holds it at the stop's index, and nothing elsewhere), and the stops between two anchors share
/// the interval evenly. Where the Sequences leave too little room for the stops between, all of them are multiplied
/// by the smallest power of ten that makes room. An anchor whose Sequence is not above the one before it follows that
/// one as if it had no Sequence of its own.
StopSequences NumberStops(std::span<const std::optional<int32_t>> anchors, int32_t gap);

}  // namespace kovu::lmd
