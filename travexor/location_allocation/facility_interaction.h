#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Which facilities may compete for the same demand points in capacitated coverage.

namespace kovu::location_allocation {

/// n x n bits; bit f x n + g is set when facilities f and g cover a common demand point (f with itself when it covers
/// any). Moves between two facilities whose bit is clear are not tried.
class FacilityInteraction {
 public:
  /// Sets the bits of every two facilities among the `covering` ones of each demand point.
  FacilityInteraction(int32_t facility_count, std::span<const std::vector<int32_t>> covering);

  bool MayCompete(int32_t f, int32_t g) const {
    const uint64_t bit = static_cast<uint64_t>(f) * n_ + static_cast<uint64_t>(g);
    return (bits_[bit >> 6] >> (bit & 63)) & 1;
  }
  int64_t SetCount() const;

  /// Whether a bitmap is worth building: not for 65,536 facilities or more, whose n x n bits reach 2^32, nor when
  /// setting the bits would take more steps than the bitmap has bits, which only happens when most pairs compete.
  static bool WorthBuilding(int32_t facility_count, std::span<const std::vector<int32_t>> covering);

 private:
  uint64_t n_;
  std::vector<uint64_t> bits_;
};

}  // namespace kovu::location_allocation
