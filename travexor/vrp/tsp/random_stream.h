#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace VRP::General {

/// Random draws for the kicks. They are spelt out because the standard distributions differ between libraries, and
/// the same problem must give the same tour everywhere.
class Random_stream {
 public:
  /// An integer in [0, largest].
  uint32_t integer(uint32_t largest) {
    const uint32_t range = largest + 1;
    const uint32_t biased_below = -range % range;
    uint64_t product = 0;
    do {
      product = uint64_t{next()} * range;
    } while (static_cast<uint32_t>(product) < biased_below);
    return static_cast<uint32_t>(product >> 32);
  }

  /// A real in [0, 1).
  double real() {
    const double low = next();
    return (low + next() * 0x1p32) * 0x1p-64;
  }

  template <class T>
  void shuffle(std::vector<T>& items) {
    for (uint32_t i = 1; i < items.size(); ++i) std::swap(items[i], items[remainder(i + 1)]);
  }

 private:
  uint32_t next() { return static_cast<uint32_t>(generator_()); }

  uint32_t remainder(uint32_t divisor) {
    const bool unbiased = UINT32_MAX % divisor == divisor - 1;
    uint32_t value = next();
    while (!unbiased && value / divisor >= UINT32_MAX / divisor) value = next();
    return value % divisor;
  }

  std::mt19937 generator_;
};

}  // namespace VRP::General
