#pragma once

// The codes that the reader and the writer of well-known binary share.

#include <bit>
#include <cstdint>

namespace kovu::wkb {

enum class Type : uint32_t {
  kPoint = 1,
  kLineString = 2,
  kPolygon = 3,
  kMultiPoint = 4,
  kMultiLineString = 5,
  kMultiPolygon = 6,
  kCollection = 7,
  kCircularString = 8,
  kCompoundCurve = 9,
  kCurvePolygon = 10,
  kMultiCurve = 11,
  kMultiSurface = 12,
};

/// Added to a type's code.
inline constexpr uint32_t kWithZ = 1000;
inline constexpr uint32_t kWithM = 2000;

inline constexpr uint8_t kLittleEndian = 1;
static_assert(std::endian::native == std::endian::little);

}  // namespace kovu::wkb
