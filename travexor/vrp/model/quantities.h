#pragma once

#include <algorithm>
#include <array>

namespace VRP {

inline constexpr int kMaxDimensions = 9;

/// One amount per capacity dimension. Only the problem's first `capacity_count()` values count.
using Quantities = std::array<double, kMaxDimensions>;

inline bool is_zero(const Quantities& quantities) {
  return std::ranges::all_of(quantities, [](double amount) { return amount == 0; });
}

}  // namespace VRP
