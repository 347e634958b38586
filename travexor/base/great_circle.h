#pragma once

#include <algorithm>
#include <cmath>

namespace kovu {

/// Metres between two points on a sphere of the WGS 84 equatorial radius. Both longitudes come first; all in radians.
inline double GreatCircleDistance(double longitude1, double longitude2, double latitude1, double latitude2) {
  constexpr double kRadius = 6378137;
  const double cosine = (std::cos(longitude1) * std::cos(longitude2) + std::sin(longitude1) * std::sin(longitude2)) *
                            std::cos(latitude1) * std::cos(latitude2) +
                        std::sin(latitude1) * std::sin(latitude2);
  return std::acos(std::clamp(cosine, -1.0, 1.0)) * kRadius;
}

}  // namespace kovu
