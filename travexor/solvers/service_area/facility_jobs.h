#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/framework/units.h"

// How the facilities of a solve are cut into jobs, whose rows are written a job after another.

namespace kovu::sa {

/// The facilities of one job, as positions in the solve's located facilities, in input order.
using ServiceAreaJob = std::vector<uint32_t>;

/// No limit: every facility of a time zone goes into one job.
inline constexpr uint64_t kWholeTimeZone = 4294967295;

/// How much impedance one job may search in all, by the unit of the impedance: about as much of the network as
/// 2,560 minutes of driving. 1 without an impedance.
double JobBudget(Units impedance_units);

/// The most jobs that the facilities of a solve are cut into.
inline constexpr uint64_t kMostJobs = 10000;

/// Whether each facility is searched on its own, or all of a time zone in one search.
enum class FacilitySearch { kTogether, kAlone };

/// The most facilities of one job. Where each facility is searched on its own, as many as the budget allows at the
/// largest default break (at least one); otherwise `kWholeTimeZone`. Never so few that more than kMostJobs result.
uint64_t JobSize(FacilitySearch search, double budget, std::span<const double> default_breaks, size_t facility_count);

/// Groups the facilities by time zone (`zones` holds each facility's, in input order), groups in ascending zone order,
/// and cuts each group into jobs of at most `job_size` facilities.
std::vector<ServiceAreaJob> SplitIntoJobs(std::span<const int32_t> zones, uint64_t job_size);

}  // namespace kovu::sa
