#pragma once

#include <cfloat>
#include <cstdint>
#include <span>
#include <vector>

namespace kovu::location_allocation {

enum class ProblemType : int32_t {
  kMinimizeWeightedImpedance = 0,
  kMaximizeCoverage = 1,
  kMaximizeCoverageMinimizeFacilities = 2,
  kMaximizeAttendance = 3,
  kMaximizeMarketShare = 4,
  kTargetMarketShare = 5,
  kMaximizeCapacitatedCoverage = 6,
};

enum class Transformation : int32_t { kLinear = 0, kPower = 1, kExponential = 2 };

/// Required facilities are in every solution; competitors take market share but are never chosen; a chosen facility
/// is a plain candidate.
enum class FacilityType : int32_t { kCandidate = 0, kRequired = 1, kCompetitor = 2, kChosen = 3 };

/// A cutoff that no impedance exceeds.
inline constexpr double kNoCutoff = DBL_MAX;
/// Cutoff and coverage comparisons.
inline constexpr double kCutoffTolerance = 0x1p-41;
/// Swap profits and objective changes of the swap search.
inline constexpr double kSwapTolerance = 0x1p-21;
/// Market-share swap gains.
inline constexpr double kShareTolerance = 0x1p-31;

inline bool WithinCutoff(double impedance, double cutoff) {
  return impedance <= cutoff || impedance - cutoff <= kCutoffTolerance;
}

struct Facility {
  FacilityType type = FacilityType::kCandidate;
  double weight = 1.0;
  double capacity = 1.0;
};

struct DemandPoint {
  double weight = 1.0;
  double cutoff = kNoCutoff;
  Transformation transformation = Transformation::kLinear;
  double parameter = 1.0;
  /// Members of a group go to one facility; -1 is none.
  int32_t group = -1;
};

/// The network impedance from or to a facility that has a path to the demand point.
struct ReachedFacility {
  int32_t facility;
  double impedance;
};

/// What a location-allocation heuristic is asked, with no network: the candidates, the demand, and for every demand
/// point the facilities that reach it. Pairs without a path are simply absent, so the memory follows the pairs that
/// the cost search found (within the largest cutoff), not facilities times demand points.
struct Problem {
  ProblemType type = ProblemType::kMinimizeWeightedImpedance;
  int32_t facilities_to_locate = 1;
  /// Percent of the total demand weight, target market share only.
  double target_market_share = 10.0;
  /// A cutoff given for the whole problem; decides whether facility interactions are worth finding (capacitated
  /// coverage).
  bool has_default_cutoff = false;
  std::vector<Facility> facilities;
  std::vector<DemandPoint> demand_points;
  /// One list per demand point, in ascending facility order.
  std::vector<std::vector<ReachedFacility>> reached;

  int32_t FacilityCount() const { return static_cast<int32_t>(facilities.size()); }
  int32_t DemandCount() const { return static_cast<int32_t>(demand_points.size()); }
  /// Negative when the facility has no path to the demand point.
  double Impedance(int32_t facility, int32_t demand) const;
  int32_t GroupCount() const;
};

/// The per-type heuristic iteration counts, before the registry can change them.
int32_t DefaultIterationCount(ProblemType type, int32_t facility_count, int32_t demand_count);

}  // namespace kovu::location_allocation
