#pragma once

#include <cmath>

#include "platform/com/variant.h"
#include "travexor/interfaces/enums.h"

namespace kovu {

/// What the location-allocation solver has beyond the settings of all solvers.
struct LocationAllocationSettings {
  LocationAllocationProblemType problem_type = LocationAllocationProblemType::kMinimizeWeightedImpedance;
  TravelDirection direction = TravelDirection::kFromFacility;
  ImpedanceTransformation transformation = ImpedanceTransformation::kLinear;
  /// As given, sign included; the costs use its absolute value.
  double transformation_parameter = 1.0;
  OutputLineType output_lines = OutputLineType::kStraight;
  int32_t facilities_to_locate = 1;
  /// Null for none.
  Variant default_cutoff = Variant::Null();
  double target_market_share = 10.0;
  double default_capacity = 1.0;

  bool FacilitiesAreOrigins() const { return direction == TravelDirection::kFromFacility; }
  double Parameter() const { return std::abs(transformation_parameter); }
};

}  // namespace kovu
