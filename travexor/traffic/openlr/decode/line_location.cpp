/*
 * Gives the negative offset in metres from whichever form the location fills: 10 percent of 250 m
 * is 25.
 */
#include "travexor/traffic/openlr/decode/line_location.h"

#include <cmath>

namespace kovu::openlr {

int32_t NegativeOffsetMeters(const LineLocation& location, uint32_t length_m) {
  if (location.negative_offset_m == 0 && location.negative_offset_pct == 0) return 0;
  switch (location.offset_kind) {
    case OffsetKind::kMeters:
      return location.negative_offset_m;
    case OffsetKind::kPercent:
      return static_cast<int32_t>(
          std::roundf(static_cast<float>(static_cast<int32_t>(length_m)) * location.negative_offset_pct / 100.0f));
  }
  // Reached only when offset_kind holds a value outside the enum's named ones.
  return 0;
}

}  // namespace kovu::openlr
