#pragma once

#include <cstdint>

// The enumerations of the settings that solvers of several kinds share. Their numbers are stored in rows and files.

namespace kovu {

enum class SolverKind : int32_t {
  kNone = 1,
  kUnknown = 2,
  kRoute = 3,
  kServiceArea = 4,
  kClosestFacility = 5,
  kODCostMatrix = 6,
  kLocationAllocation = 7,
  kVRP = 8,
  kLastMileDelivery = 9,
};

enum class OutputLineType : int32_t { kNone = 0, kStraight = 1, kTrueShape = 2, kTrueShapeWithMeasure = 3 };

enum class TravelDirection : int32_t { kFromFacility = 0, kToFacility = 1 };

enum class TimeOfDayUsage : int32_t { kNotUsed = 0, kStartTime = 1, kEndTime = 2 };

/// How a solver's time of day follows the clock.
enum class DateTimeSynchronizeUsage : int32_t {
  kNone = 0,
  kCustomDateAndTimeOfDay = 1,
  kToday = 2,
  kNow = 3,
  kMapDateAndTimeOfDay = 4,
  kDayOfWeek = 5,
};

}  // namespace kovu
