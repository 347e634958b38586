#pragma once

#include <cstddef>
#include <functional>

namespace VRP {

/// A location: longitude and latitude in radians, or projected coordinates in meters.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

/// Hash for maps keyed by exact locations; 0.0 and -0.0 are the same key.
struct Point_hash {
  size_t operator()(const Point& point) const {
    const std::hash<double> hash;
    return hash(point.x) ^ (hash(point.y) << 1);
  }
};

struct Extent {
  Point min;
  Point max;
};

}  // namespace VRP
