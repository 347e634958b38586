#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace kovu {

/// One traversed piece of one source edge, as the allocation polygon generator keeps it in memory: its positions
/// along the source edge, the accumulated cost at both ends and the coordinates of both ends.
///
/// Positions are fractions 0..1; a piece that runs against the edge's digitized direction has `from_position` above
/// `to_position`. An end whose coordinates are not known holds NaN, which is where every end starts.
struct TraversalEdgeRecord {
  static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

  int32_t source_id = -1;
  int32_t source_oid = -1;
  int32_t object_id = 1;     ///< Of the row in the Edges class.
  int32_t facility_id = -1;  ///< -1: all facilities together, or not read.
  double from_position = 0;
  double to_position = 0;
  double from_cost = 0;  ///< Accumulated at `from_position`.
  double to_cost = 0;
  double from_x = kUnknown;
  double from_y = kUnknown;
  double to_x = kUnknown;
  double to_y = kUnknown;
  bool removed = false;  ///< Dominated by a cheaper piece; later steps skip it.

  bool HasFromPoint() const { return !std::isnan(from_x) && !std::isnan(from_y); }
  bool HasToPoint() const { return !std::isnan(to_x) && !std::isnan(to_y); }
  bool HasBothPoints() const { return HasFromPoint() && HasToPoint(); }
  /// The straight distance between the ends, in map units.
  double ChordLength() const { return std::hypot(from_x - to_x, from_y - to_y); }
};

}  // namespace kovu
