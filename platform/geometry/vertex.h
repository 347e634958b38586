#pragma once

#include <cmath>
#include <limits>

namespace kovu {

/// The Z or M of a vertex that has none.
inline constexpr double kNoOrdinate = std::numeric_limits<double>::quiet_NaN();

/// A position as a plain value: x runs east and y north in every spatial reference; z is a height and m a measure.
struct Vertex {
  double x = 0;
  double y = 0;
  double z = kNoOrdinate;
  double m = kNoOrdinate;
};

inline bool SameXY(const Vertex& a, const Vertex& b) { return a.x == b.x && a.y == b.y; }

/// Equal in all four ordinates; two missing ordinates are equal.
inline bool operator==(const Vertex& a, const Vertex& b) {
  const auto same = [](double p, double q) { return p == q || (std::isnan(p) && std::isnan(q)); };
  return SameXY(a, b) && same(a.z, b.z) && same(a.m, b.m);
}

inline double SquaredDistance(const Vertex& a, const Vertex& b) {
  return (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
}

/// The distance in the plane, in map units.
inline double Distance(const Vertex& a, const Vertex& b) { return std::sqrt(SquaredDistance(a, b)); }

/// How far `b` lies above `a`; 0 when either has no Z.
inline double Rise(const Vertex& a, const Vertex& b) {
  const double rise = b.z - a.z;
  return std::isnan(rise) ? 0 : rise;
}

inline double Distance3D(const Vertex& a, const Vertex& b) {
  return std::sqrt(SquaredDistance(a, b) + Rise(a, b) * Rise(a, b));
}

/// The vertex a share `t` of the way from `a` to `b`, Z and M included. Exactly `a` at 0 and exactly `b` at 1.
inline Vertex Interpolate(const Vertex& a, const Vertex& b, double t) {
  if (t == 0) return a;
  if (t == 1) return b;
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.m + (b.m - a.m) * t};
}

}  // namespace kovu
