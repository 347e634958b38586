#include "travexor/solvers/closest_facility/output/own_cost_overflows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kovu::cf {
namespace {

/// Two costs add up beyond the largest number only where one of them is beyond half of it.
bool IsHuge(const std::vector<double>& costs) {
  return std::ranges::any_of(costs,
                             [](double cost) { return !(std::abs(cost) <= std::numeric_limits<double>::max() / 2); });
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
    if (!std::isfinite(own[attribute] + other[attribute])) return true;
  }
  return false;
}

int32_t OwnCostOverflows::WidenTarget(size_t incident, int32_t target) const {
  if (counts_.empty() || target <= 0) return target;
  const int64_t widened = int64_t{target} + counts_[incident];
  return static_cast<int32_t>(std::min<int64_t>(widened, std::numeric_limits<int32_t>::max()));
}

}  // namespace kovu::cf
