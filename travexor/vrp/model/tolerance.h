#pragma once

#include <cmath>
#include <limits>

namespace VRP {

/// An open bound, a missing limit or an unreachable leg.
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

/// An infeasible cost. It is finite so that it still orders under `CompareWithTolerance`.
inline constexpr double kInfiniteCost = std::numeric_limits<float>::max();

inline constexpr double kRelativeTolerance = 0x1p-41;

/// -1, 0 or 1 as `a` is below, about equal to or above `b`. An infinity or a NaN is "equal" to everything.
inline int CompareWithTolerance(double a, double b) {
  const double difference = a - b;
  const double tolerance = (std::abs(a) + std::abs(b)) * kRelativeTolerance;
  if (difference < -tolerance) return -1;
  return difference > tolerance ? 1 : 0;
}

}  // namespace VRP
