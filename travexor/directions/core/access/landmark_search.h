#pragma once

/// Attaching landmark points that were found near a source feature to the route's elements on that feature.

#include <cstdint>
#include <string>

#include "travexor/directions/core/model/polyline.h"
#include "travexor/directions/core/model/route.h"

namespace kovu::travexor::directions {

struct LandmarkCandidate {
  int64_t object_id = kNoId;
  int32_t table_id = kNoId;
  point location;
  std::wstring name;  ///< A landmark without one is not attached.
};

struct landmark_search_context {
  vertex_span line;        ///< The feature's shape; not empty.
  position_range edges;    ///< The consecutive route edges on it; not empty.
  double meters_per_unit;  ///< Of the shape's coordinates.
};

/// Offers the landmark to the junctions at the ends of the edges. Each keeps the nearest within `max_meters`.
void AttachJunctionLandmark(const landmark_search_context& context, const LandmarkCandidate& landmark,
                            double max_meters);
/// Adds the landmark to the edge that passes it within `max_meters`.
void AttachEdgeLandmark(const landmark_search_context& context, const LandmarkCandidate& landmark, double max_meters);

}  // namespace kovu::travexor::directions
