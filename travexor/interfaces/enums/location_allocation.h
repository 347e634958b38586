#pragma once

#include <cstdint>

// The enumerations of location-allocation. Their numbers are stored in rows and files.

namespace kovu {

/// The part that a facility plays in location-allocation.
enum class FacilityType : int32_t { kCandidate = 0, kRequired = 1, kCompetitor = 2, kChosen = 3 };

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

}  // namespace kovu
