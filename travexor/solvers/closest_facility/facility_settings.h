#pragma once

#include "platform/com/variant.h"
#include "travexor/interfaces/enums.h"

namespace kovu {

/// What the closest-facility solver has beyond the settings of all solvers.
struct ClosestFacilitySettings {
  int32_t default_target_count = 1;
  Variant default_cutoff = Variant::Null();
  TravelDirection direction = TravelDirection::kToFacility;
  bool create_traversal_result = true;
  OutputLineType output_lines = OutputLineType::kTrueShapeWithMeasure;

  bool TravelsToFacility() const { return direction != TravelDirection::kFromFacility; }
  bool WritesTrueShapes() const {
    return output_lines != OutputLineType::kNone && output_lines != OutputLineType::kStraight;
  }
};

}  // namespace kovu
