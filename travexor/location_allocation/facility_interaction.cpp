/*
 * Marks which pairs of facilities share a demand point in one bitmap, after WorthBuilding has let
 * a caller weigh the cost against its size.
 */
#include "travexor/location_allocation/facility_interaction.h"

#include <bit>

namespace kovu::location_allocation {

FacilityInteraction::FacilityInteraction(int32_t facility_count, std::span<const std::vector<int32_t>> covering)
    : n_(static_cast<uint64_t>(facility_count)), bits_((n_ * n_ + 63) / 64) {
  for (const std::vector<int32_t>& facilities : covering) {
    for (const int32_t f : facilities) {
      for (const int32_t g : facilities) {
        // Both orders of a pair come up, so the bitmap is symmetric, and setting a bit twice is
        // harmless. With 100 facilities, the pair 2 and 5 is bit 205: word 3, bit 13.
        const uint64_t bit = static_cast<uint64_t>(f) * n_ + static_cast<uint64_t>(g);
        bits_[bit >> 6] |= uint64_t{1} << (bit & 63);
      }
    }
  }
}

int64_t FacilityInteraction::SetCount() const {
  int64_t count = 0;
  for (const uint64_t word : bits_) count += std::popcount(word);
  return count;
}

bool FacilityInteraction::WorthBuilding(int32_t facility_count, std::span<const std::vector<int32_t>> covering) {
  const auto n = static_cast<uint64_t>(facility_count);
  if (n == 0 || n * n >= (uint64_t{1} << 32)) return false;
  uint64_t steps = 0;
  for (const std::vector<int32_t>& facilities : covering) {
    steps += static_cast<uint64_t>(facilities.size()) * facilities.size();
    if (steps > n * n) return false;
  }
  return true;
}

}  // namespace kovu::location_allocation
