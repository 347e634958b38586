#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace kovu {

/// Pseudo-random numbers (SplitMix64). A seed gives the same sequence on every machine and with every compiler.
class RandomGenerator {
 public:
  explicit RandomGenerator(uint64_t seed = 1) : state_(seed) {}

  uint64_t Next() {
    uint64_t bits = state_ += 0x9E3779B97F4A7C15;
    bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9;
    bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EB;
    return bits ^ (bits >> 31);
  }

  /// Uniform from `low` to `high`, both included.
  int32_t Integer(int32_t low, int32_t high) {
    const auto range = static_cast<uint64_t>(int64_t{high} - low + 1);
    return static_cast<int32_t>(low + static_cast<int64_t>(Next() % range));
  }

  /// Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1p-53; }

  /// Index i with the probability cumulative[i] - cumulative[i - 1]. The table ascends to 1.
  int32_t RandomIndex(std::span<const double> cumulative) {
    const auto last = cumulative.end() - 1;
    return static_cast<int32_t>(std::upper_bound(cumulative.begin(), last, Uniform()) - cumulative.begin());
  }

 private:
  uint64_t state_;
};

}  // namespace kovu
