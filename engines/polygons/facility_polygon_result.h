#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/geometry/geometry.h"

namespace kovu {

/// The polygons of one facility, or of all facilities merged (key -1), one per break value; a break that makes no
/// polygon keeps a null entry, so that polygons and break values stay paired.
struct FacilityPolygonResult {
  int32_t facility = -1;
  std::vector<double> breaks;  ///< Ascending; the builder may drop those that no record reaches.
  std::vector<Ref<Geometry>> polygons;
  std::vector<double> polygon_breaks;

  void Reset() {
    facility = -1;
    breaks.clear();
    polygons.clear();
    polygon_breaks.clear();
  }
};

using FacilityPolygonResults = std::map<int32_t, FacilityPolygonResult>;

}  // namespace kovu
