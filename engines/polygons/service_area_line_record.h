#pragma once

#include <cstdint>

namespace kovu {

/// One reached range of one edge, as a service-area search leaves it: where it lies along the edge's source feature,
/// what it costs to reach either end, and where the ends are. Costs grow from the from end to the to end when the
/// search travels away from the facilities and shrink when it travels toward them; the polygon builders read only
/// the two costs and the two points.
struct ServiceAreaLineRecord {
  double from_source_position = 0;  ///< Fraction along the source feature.
  double to_source_position = 0;
  double from_cost = 0;  ///< Accumulated impedance.
  double to_cost = 0;
  double from_x = 0;
  double from_y = 0;
  double to_x = 0;
  double to_y = 0;
  double length = 0;  ///< Of the range, in the length attribute's units; 0 without one.
  int32_t hierarchy_rank = 0;
  uint32_t facility_id = 0;
  uint32_t source_oid = 0;
  uint32_t source_id = 0;
  /// The key by which the records of one facility are grouped when sources are excluded; in the merged modes it then
  /// stands for the facility.
  uint32_t sequence = 0;
  uint8_t shape_fetched = 0;
};

}  // namespace kovu
