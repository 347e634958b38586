#pragma once

#include <cstdint>

// The enumerations of locations, barriers and the fields of analysis classes. Their numbers are stored in rows and
// files.

namespace kovu {

/// As seen in the direction in which the source feature was digitized.
enum class SideOfEdge : int32_t { kRight = 1, kLeft = 2 };

/// The side of the vehicle on which a location must lie.
enum class CurbApproach : int32_t { kEitherSide = 0, kRightSide = 1, kLeftSide = 2, kNoUTurn = 3 };

enum class LocationStatus : int32_t {
  kOk = 0,
  kNotLocated = 1,
  kElementNotLocated = 2,
  kElementNotTraversable = 3,
  kInvalidFieldValues = 4,
  kNotReached = 5,
  kTimeWindowViolation = 6,
  kNotLocatedOnClosest = 7,
};

/// Lines and polygons scale a cost; points add one.
enum class BarrierType : int32_t { kRestriction = 0, kScaledCost = 1, kAddedCost = 2 };

/// What a row of a route's stops stands for.
enum class LocationType : int32_t { kStop = 0, kWaypoint = 1, kBreak = 2 };

/// The bits that say what a field of an analysis class is for.
struct FieldUsage {
  static constexpr int32_t kInput = 1;
  static constexpr int32_t kOutput = 2;
  static constexpr int32_t kNotVisible = 4;
  static constexpr int32_t kNotEditable = 8;
  /// Orders the rows within their group. A class has at most one such field.
  static constexpr int32_t kSequence = 16;
  /// Rows with equal values belong together. A class has at most one such field.
  static constexpr int32_t kGroup = 32;
};

}  // namespace kovu
