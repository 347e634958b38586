/*
 * Sizes and fills the jobs that a solve's facilities are worked through in. A budget for the
 * impedance's unit is divided by the largest default break to give the facilities per job, and the
 * facilities are then grouped by time zone and cut to that size. The functions share no state, so
 * the size has to be carried from one to the next.
 */
#include "travexor/solvers/service_area/facility_jobs.h"

#include <algorithm>
#include <map>

namespace kovu::sa {

double JobBudget(Units impedance_units) {
  switch (impedance_units) {
    case Units::kInches:
      return 162201600;
    case Units::kFeet:
      // The same length as 2,560 miles: 2,560 × 5,280 = 13,516,800.
      return 13516800;
    case Units::kYards:
      return 4505600;
    case Units::kMiles:
    case Units::kNauticalMiles:
      return 2560;
    case Units::kMillimeters:
      return 411992064;
    case Units::kCentimeters:
      return 41199206;
    case Units::kMeters:
      return 411992;
    case Units::kKilometers:
      return 4120;
    case Units::kDecimalDegrees:
      return 8;
    case Units::kDecimeters:
      return 4119920;
    case Units::kSeconds:
      return 153600;
    case Units::kMinutes:
      return 2560;
    case Units::kHours:
      return 10.66;
    default:
      return 1.776;
  }
}

uint64_t JobSize(FacilitySearch search, double budget, std::span<const double> default_breaks, size_t facility_count) {
  uint64_t size = kWholeTimeZone;
  if (search == FacilitySearch::kAlone) {
    const double largest = default_breaks.empty() ? 1.0 : default_breaks.back();
    const double fitting = budget / largest;
    // With 2,560 minutes and a largest break of 30, 85.3 fit and are cut to 85. A break beyond the
    // budget still gives 1, and a break of 0 gives infinity, which the next line turns into no
    // limit.
    size = fitting >= 1 && fitting < static_cast<double>(kWholeTimeZone) ? static_cast<uint64_t>(fitting) : 1;
    if (fitting >= static_cast<double>(kWholeTimeZone)) size = kWholeTimeZone;
  }
  if (facility_count / size > kMostJobs) size = std::max<uint64_t>(facility_count / kMostJobs, 1);
  return size;
}

std::vector<ServiceAreaJob> SplitIntoJobs(std::span<const int32_t> zones, uint64_t job_size) {
  std::map<int32_t, std::vector<uint32_t>> groups;
  for (uint32_t f = 0; f < zones.size(); ++f) groups[zones[f]].push_back(f);
  std::vector<ServiceAreaJob> jobs;
  for (const auto& [zone, members] : groups) {
    for (size_t k = 0; k < members.size(); ++k) {
      // `k` restarts with each zone, so no job spans two. Zones {5, 3, 5, 5} with a size of 2 give
      // {1}, {0, 2} and {3}. The size must not be 0, as it is a divisor here.
      if (k % job_size == 0) jobs.emplace_back();
      jobs.back().push_back(members[k]);
    }
  }
  return jobs;
}

}  // namespace kovu::sa
