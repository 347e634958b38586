#include "travexor/solvers/service_area/facility_jobs.h"

#include <gtest/gtest.h>

namespace kovu::sa {
namespace {

std::vector<size_t> JobSizes(const std::vector<ServiceAreaJob>& jobs) {
  std::vector<size_t> sizes;
  for (const ServiceAreaJob& job : jobs) sizes.push_back(job.size());
  return sizes;
}

TEST(FacilityJobs, FacilitiesSearchedAloneShareTheBudgetOfTheLargestBreak) {
  const double minutes = JobBudget(Units::kMinutes);
  EXPECT_EQ(minutes, 2560);
  const std::vector<double> breaks{5, 10, 15};
  EXPECT_EQ(JobSize(FacilitySearch::kAlone, minutes, breaks, 400), 170u);
  EXPECT_EQ(JobSizes(SplitIntoJobs(std::vector<int32_t>(400, 3), 170)), (std::vector<size_t>{170, 170, 60}));
  // A break beyond the budget leaves one facility a job; no breaks count as one unit.
  EXPECT_EQ(JobSize(FacilitySearch::kAlone, minutes, std::vector<double>{5, 10, 3000}, 400), 1u);
  EXPECT_EQ(JobSize(FacilitySearch::kAlone, JobBudget(Units::kMeters), {}, 10), 411992u);
  // Never more than 10,000 jobs.
  EXPECT_EQ(JobSize(FacilitySearch::kAlone, minutes, std::vector<double>{5, 10, 3000}, 2'000'000), 200u);
  // Where facilities share a search, a time zone is one job.
  EXPECT_EQ(JobSize(FacilitySearch::kTogether, minutes, breaks, 400), kWholeTimeZone);
  EXPECT_EQ(JobBudget(Units::kHours), 10.66);
  EXPECT_EQ(JobBudget(Units::kDays), 1.776);
}

TEST(FacilityJobs, JobsKeepToOneTimeZoneAndTheInputOrder) {
  const std::vector<int32_t> zones{7, 2, 7, 2, 7, 0, 7};
  const std::vector<ServiceAreaJob> whole = SplitIntoJobs(zones, kWholeTimeZone);
  EXPECT_EQ(whole, (std::vector<ServiceAreaJob>{{5}, {1, 3}, {0, 2, 4, 6}}));
  EXPECT_EQ(SplitIntoJobs(zones, 3), (std::vector<ServiceAreaJob>{{5}, {1, 3}, {0, 2, 4}, {6}}));
  EXPECT_TRUE(SplitIntoJobs({}, 3).empty());
}

}  // namespace
}  // namespace kovu::sa
