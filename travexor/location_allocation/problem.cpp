/*
 * Answers questions about a problem's data by reading it, with nothing cached or changed.
 */
#include "travexor/location_allocation/problem.h"

#include <algorithm>

namespace kovu::location_allocation {

// The binary search relies on the row's ascending facility order; in an unsorted row an existing
// path could look absent. An empty row gives -1.0.
double Problem::Impedance(int32_t facility, int32_t demand) const {
  const std::vector<ReachedFacility>& row = reached[demand];
  const auto found = std::ranges::lower_bound(row, facility, {}, &ReachedFacility::facility);
  return found != row.end() && found->facility == facility ? found->impedance : -1.0;
}

// Group numbers are zero-based, so groups -1, 0 and 4 give 5, unused numbers included; without
// groups the result is 0.
int32_t Problem::GroupCount() const {
  int32_t count = 0;
  for (const DemandPoint& demand : demand_points) count = std::max(count, demand.group + 1);
  return count;
}

int32_t DefaultIterationCount(ProblemType type, int32_t facility_count, int32_t demand_count) {
  // In 64 bits: a 32-bit product wraps on large problems, giving them the counts of small ones.
  const uint64_t pairs =
      static_cast<uint64_t>(std::max(facility_count, 0)) * static_cast<uint64_t>(std::max(demand_count, 0));
  switch (type) {
    case ProblemType::kMaximizeMarketShare:
    case ProblemType::kTargetMarketShare:
      return pairs < 10000 ? 64 : 8;
    case ProblemType::kMaximizeCapacitatedCoverage:
      return pairs <= 2000000 ? 64 : pairs <= 4000000 ? 32 : 16;
    default:
      return 128;
  }
}

}  // namespace kovu::location_allocation
