/*
 * Looks up one facility's run in sorted records and estimates the rounding noise of coordinates.
 */
#include "travexor/solvers/service_area/allocation/orderings.h"

#include <algorithm>
#include <cmath>

namespace kovu::allocation {

std::span<const TraversalEdgeRecord> OfFacility(std::span<const TraversalEdgeRecord> sorted, int32_t facility_id) {
  if (facility_id == kAllFacilities) return sorted;
  TraversalEdgeRecord key;
  key.facility_id = facility_id;
  // The result is a view into `sorted`, empty for an absent facility; the comparison reads only
  // the key's facility.
  const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), key, ByFacilityID());
  return {first, last};
}

double ToleranceFromMagnitude(double magnitude) {
  if (magnitude == 0) return 1e-14;
  const double size = std::fabs(magnitude);
  if (size <= 10) return 1e-13;
  // For 5,000,000 the exponent is 6 - 13, giving 1e-7.
  return std::pow(10.0, std::floor(std::log10(size)) - 13);
}

}  // namespace kovu::allocation
