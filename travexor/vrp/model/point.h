#pragma once

namespace VRP {

/// A location: longitude and latitude in radians, or projected coordinates in meters.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Extent {
  Point min;
  Point max;
};

}  // namespace VRP
