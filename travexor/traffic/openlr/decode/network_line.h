#pragma once

#include <cstdint>

#include "platform/network/openlr_cache.h"

namespace kovu::openlr {

/// The edge and direction of a line key (see `LineKeyOf`). Stored caches hold these keys, so the numbering is fixed.
inline constexpr int64_t EdgeOfLineKey(int64_t key) { return (key - 1) / 2 + 1; }
inline constexpr bool IsAgainstLineKey(int64_t key) { return key % 2 == 0; }
/// Whether two keys name the same edge, in whichever directions.
inline constexpr bool OnSameEdge(int64_t a, int64_t b) { return EdgeOfLineKey(a) == EdgeOfLineKey(b); }

/// A traversable edge in one direction, as the decoder walks the network.
struct Line {
  int64_t key = 0;
  int64_t start_node = 0;  ///< Junction EID where travel along the line begins.
  int64_t end_node = 0;    ///< Junction EID where it ends.
  double start_fraction = 0.0;
  double end_fraction = 1.0;

  bool operator==(const Line&) const = default;
};

}  // namespace kovu::openlr
