#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/network/openlr_cache.h"
#include "travexor/traffic/openlr/decode/network_line.h"

namespace kovu::openlr {

/// What an OpenLR line location was matched to: the lines it covers in travel order, the route found between each
/// pair of consecutive reference points, and the offsets left on the end lines. An empty text means "not matched".
struct DecodedLocation {
  std::string text;
  std::vector<CoveredLine> lines;
  /// One path for each reference point, in order; the last point's path is empty.
  std::vector<std::vector<Line>> route_paths;
  int32_t positive_offset_m = 0;
  int32_t negative_offset_m = 0;

  bool IsMatched() const { return !text.empty(); }
};

}  // namespace kovu::openlr
