#include "travexor/solvers/closest_facility/output/own_cost_overflows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kovu::cf {
namespace {

/// Half the largest number: a path whose costs stay within it cannot push the own costs of a pair beyond the largest
/// number where theirs stay within it too.
constexpr double kHalfOfLargest = std::numeric_limits<double>::max() / 2;

/// Two costs are beyond half the largest number together only where one of them is beyond a quarter of it.
bool IsHuge(const std::vector<double>& costs) {
  return std::ranges::any_of(costs, [](double cost) { return !(std::abs(cost) <= kHalfOfLargest / 2); });
}

}  // namespace

OwnCostOverflows::OwnCostOverflows(std::vector<std::vector<double>> incidents,
                                   std::vector<std::vector<double>> facilities)
    : incidents_(std::move(incidents)), facilities_(std::move(facilities)) {
  std::vector<size_t> huge_facilities;
  for (size_t facility = 0; facility < facilities_.size(); ++facility) {
    if (IsHuge(facilities_[facility])) huge_facilities.push_back(facility);
  }
  std::vector<int32_t> counts(incidents_.size(), 0);
  bool any = false;
  for (size_t incident = 0; incident < incidents_.size(); ++incident) {
    const auto count = [&](size_t facility) { counts[incident] += Between(incident, facility); };
    if (IsHuge(incidents_[incident])) {
      for (size_t facility = 0; facility < facilities_.size(); ++facility) count(facility);
    } else {
      for (const size_t facility : huge_facilities) count(facility);
    }
    any |= counts[incident] > 0;
  }
  if (any) counts_ = std::move(counts);
}

bool OwnCostOverflows::Between(size_t incident, size_t facility) const {
  const std::vector<double>& own = incidents_[incident];
  const std::vector<double>& other = facilities_[facility];
  for (size_t attribute = 0; attribute < std::min(own.size(), other.size()); ++attribute) {
    // Halved, so that the sum itself is finite.
    if (!(std::abs(own[attribute]) / 2 + std::abs(other[attribute]) / 2 <= kHalfOfLargest / 2)) return true;
  }
  return false;
}

int32_t OwnCostOverflows::WidenTarget(size_t incident, int32_t target) const {
  if (counts_.empty() || target <= 0) return target;
  const int64_t widened = int64_t{target} + counts_[incident];
  return static_cast<int32_t>(std::min<int64_t>(widened, std::numeric_limits<int32_t>::max()));
}

}  // namespace kovu::cf
