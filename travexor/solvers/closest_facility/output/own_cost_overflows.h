#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kovu::cf {

/// The pairs of an incident and a facility whose own costs are so large in some accumulated attribute, beyond half the
/// largest number together, that their route's total there may pass the largest number, with their path's costs or
/// without. Such a facility is then not found for that incident, and the next one takes its rank: a search asks for as
/// many more facilities as the incident has such pairs.
class OwnCostOverflows {
 public:
  /// The own costs of each incident and each facility by attribute, in the order of the job's records.
  OwnCostOverflows(std::vector<std::vector<double>> incidents, std::vector<std::vector<double>> facilities);

  /// The number of facilities that a search asks for to find `target` for the incident; no more than all.
  int32_t WidenTarget(size_t incident, int32_t target) const;

 private:
  bool Between(size_t incident, size_t facility) const;

  std::vector<std::vector<double>> incidents_;
  std::vector<std::vector<double>> facilities_;
  /// By incident; empty where no pair overflows.
  std::vector<int32_t> counts_;
};

}  // namespace kovu::cf
