#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovu::openlr {

/// One location reference point of an OpenLR line location, converted from the binary form.
struct LocationReferencePoint {
  uint32_t index = 0;   ///< 1 for the first point, then 2, 3 ... in order; the last has the highest.
  uint32_t frc = 0;     ///< Functional road class, 0 (main road) to 7.
  uint32_t fow = 0;     ///< Form of way, 0 to 7.
  double lon = 0;       ///< WGS 84 degrees.
  double lat = 0;       ///< WGS 84 degrees.
  double bearing = 0;   ///< Degrees: the middle of the 11.25-degree sector that the reference codes.
  int32_t dnp = 0;      ///< Metres to the next point; 0 on the last.
  uint32_t lfrcnp = 7;  ///< Lowest road class on the way to the next point; 7 on the last.
  bool is_last = false;
};

/// Which pair of offset fields a line location fills. It equals the binary format version.
enum class OffsetKind : uint32_t {
  kMeters = 2,
  kPercent = 3,
};

/// An OpenLR line location: its points and the offsets that trim its two ends. An offset whose flag is not set in the
/// reference is 0 in both forms.
struct LineLocation {
  std::string text;  ///< The Base64 text the location was read from; the key it is decoded and cached under.
  std::vector<LocationReferencePoint> points;  ///< First, intermediates, last: never fewer than two.
  int32_t positive_offset_m = 0;               ///< Version 2 only.
  int32_t negative_offset_m = 0;               ///< Version 2 only.
  float positive_offset_pct = 0;               ///< Version 3 only.
  float negative_offset_pct = 0;               ///< Version 3 only.
  OffsetKind offset_kind = OffsetKind::kMeters;
};

/// The negative offset in metres of `location` on a stretch `length_m` long: percent offsets are taken of that length.
int32_t NegativeOffsetMeters(const LineLocation& location, uint32_t length_m);

}  // namespace kovu::openlr
