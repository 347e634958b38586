#pragma once

#include <cstdint>

namespace kovu::openlr {

/// A position in WGS 84: x the longitude, y the latitude, in degrees.
struct LonLat {
  double x = 0;
  double y = 0;

  bool operator==(const LonLat&) const = default;
};

/// Metres between two positions by the Andoyer-Lambert approximation on the WGS 84 ellipsoid; 0 for equal points.
/// Stored caches were decoded with this measure, so it stays although finer ones exist.
double AndoyerLambertDistance(LonLat a, LonLat b);

/// The same, rounded half away from zero to whole metres.
int32_t GeodesicDistance(LonLat a, LonLat b);

}  // namespace kovu::openlr
