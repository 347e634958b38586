#pragma once

/// The module's enumerations. Their numbers are stored in rows and files. Element types, edge directions, U-turn
/// policies and units belong to the platform.

#include <cstdint>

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

/// The part that a facility plays in location-allocation.
enum class FacilityType : int32_t { kCandidate = 0, kRequired = 1, kCompetitor = 2, kChosen = 3 };

/// What a row of a route's stops stands for.
enum class LocationType : int32_t { kStop = 0, kWaypoint = 1, kBreak = 2 };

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

enum class ODCostMatrixType : int32_t { kNone = 0, kFull = 1, kUpdate = 2 };

enum class OutputPolygonType : int32_t { kNone = 0, kSimplified = 1, kDetailed = 2 };

enum class ImpedanceTransformation : int32_t { kLinear = 0, kPower = 1, kExponential = 2 };

enum class LocationAllocationProblemType : int32_t {
  kMinimizeWeightedImpedance = 0,
  kMaximizeCoverage = 1,
  kMaximizeCoverageMinimizeFacilities = 2,
  kMaximizeAttendance = 3,
  kMaximizeMarketShare = 4,
  kTargetMarketShare = 5,
  kMaximizeCapacitatedCoverage = 6,
};

enum class DirectionsOutputType : int32_t {
  kStandard = 0,
  kComplete = 1,
  kCompleteNoEvents = 2,
  kInstructionsOnly = 3,
  kSummaryOnly = 4,
};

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
