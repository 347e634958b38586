#pragma once

#include <cstdint>
#include <limits>

#include "platform/network/network_types.h"
#include "travexor/interfaces/enums.h"

namespace kovu {

inline constexpr double kNoCutoff = std::numeric_limits<double>::max();
inline constexpr int32_t kAllTargets = std::numeric_limits<int32_t>::max();

/// A located input row, as the searches and the output writers know it.
struct LocationRecord {
  int32_t object_id = -1;

  int32_t source_id = -1;
  int32_t source_oid = -1;
  double source_position = 0;
  SideOfEdge side = SideOfEdge::kRight;

  ElementType element_type = ElementType::kJunction;
  ElementId element_id = 0;  ///< Below 1 when the network has no element there.
  double position = 0;       ///< A fraction of the edge in its digitized direction.

  /// The directions of travel in which the location can be visited. Where only one is open, the curb approach is the
  /// one that goes with it, whatever the row says.
  bool along = true;
  bool against = true;
  CurbApproach curb_approach = CurbApproach::kEitherSide;

  /// The row's own point, if it has one.
  bool has_point = false;
  double x = 0;
  double y = 0;

  double added_cost = 0;
  double cutoff = kNoCutoff;
  int32_t target_count = kAllTargets;

  bool HasElement() const { return element_id > 0; }
  bool IsOnEdge() const { return element_type == ElementType::kEdge; }

  /// Sets the curb approach together with the directions that it allows.
  void ApproachBy(CurbApproach approach) {
    curb_approach = approach;
    const bool one_side = approach == CurbApproach::kRightSide || approach == CurbApproach::kLeftSide;
    const bool fits_along = (approach == CurbApproach::kRightSide) == (side == SideOfEdge::kRight);
    along = !one_side || fits_along;
    against = !one_side || !fits_along;
  }
};

}  // namespace kovu
