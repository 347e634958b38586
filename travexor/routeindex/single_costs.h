#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

// Costs as the index stores them: single precision, with the largest finite value for what cannot be passed.
namespace kovu::RouteIndex {

/// Rounded to single precision; what does not fit becomes the largest finite value.
inline float ToSingle(double cost) {
  if (!(cost < FLT_MAX)) return FLT_MAX;
  return static_cast<float>(cost);
}

/// The largest single that is not above `cost`, and the largest finite value for what does not fit: a sum with it
/// is never above the sum with the cost, since sums round monotonically.
inline float SingleBelow(double cost) {
  if (!(cost < FLT_MAX)) return FLT_MAX;
  const auto rounded = static_cast<float>(cost);
  return static_cast<double>(rounded) > cost ? std::nextafter(rounded, -FLT_MAX) : rounded;
}

/// A sum in single precision that stops at the largest finite value.
inline float SaturatingSum(float a, float b) { return ToSingle(double{a} + double{b}); }

/// Equal within 9.894371e-6, or of one sign and at most 5 apart in their bits: what rounding leaves of two sums of
/// the same costs taken in another order.
inline bool NearlyEqual(float x, float y) {
  if (std::abs(x - y) <= std::bit_cast<float>(0x37260000u)) return true;
  if (std::signbit(x) != std::signbit(y)) return false;
  return std::abs(int64_t{std::bit_cast<int32_t>(x)} - int64_t{std::bit_cast<int32_t>(y)}) <= 5;
}

}  // namespace kovu::RouteIndex
