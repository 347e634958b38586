#pragma once

#include <limits>

#include "platform/geoprocessing/parameter.h"

namespace kovu {

/// The caps on the size of a vehicle routing problem, which the parameter "service_capabilities" holds as rows of a
/// keyword and a number.
struct ServiceLimits {
  static constexpr int32_t kUnlimited = std::numeric_limits<int32_t>::max();

  int32_t point_barriers = kUnlimited;
  int32_t line_barrier_features = kUnlimited;
  int32_t polygon_barrier_features = kUnlimited;
  int32_t orders = kUnlimited;
  int32_t routes = kUnlimited;
  /// -1 for never.
  int32_t force_hierarchy_distance = -1;
  int32_t orders_per_route = kUnlimited;
};

gp::Parameter MakeServiceCapabilitiesParameter();

/// Takes the numbers as they are, and warns of keywords that it does not know.
ServiceLimits ReadServiceCapabilities(const gp::Parameter& parameter, Messages& messages);

/// Sets an error for the first number that is too small, or else a warning for a keyword that is not known.
void ValidateServiceCapabilities(gp::Parameter& parameter);

}  // namespace kovu
