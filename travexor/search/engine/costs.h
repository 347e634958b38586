#pragma once

// Costs travel as arrays of one width: first the ordering cost, which steers the search and includes avoiding,
// preferring and hierarchy scaling, then the true value of each attribute, beginning with the impedance.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "travexor/search/search_location.h"

namespace kovu::astar {

inline constexpr size_t kOrder = 0;
inline constexpr size_t kImpedance = 1;

using Costs = std::vector<double>;

inline void AddCosts(double* sum, const double* term, size_t width) {
  for (size_t i = 0; i < width; ++i) sum[i] += term[i];
}

inline void SubtractCosts(double* sum, const double* term, size_t width) {
  for (size_t i = 0; i < width; ++i) sum[i] -= term[i];
}

/// Adds what a location itself costs.
inline void AddImpedance(double* costs, double amount) {
  costs[kOrder] += amount;
  costs[kImpedance] += amount;
}

inline Costs StartingCosts(size_t width, double added_cost) {
  Costs costs(width);
  AddImpedance(costs.data(), added_cost);
  return costs;
}

/// The costs of many places, none of them reached at first.
class CostTable {
 public:
  CostTable(size_t count, size_t width) : width_(width), values_(count * width, kNoCost) {}

  double* operator[](size_t index) { return &values_[index * width_]; }
  const double* operator[](size_t index) const { return &values_[index * width_]; }
  bool IsReached(size_t index) const { return (*this)[index][kOrder] < kNoCost; }

  void Set(size_t index, const double* costs) { std::copy_n(costs, width_, (*this)[index]); }
  void Forget(size_t index) { std::fill_n((*this)[index], width_, kNoCost); }
  void ForgetAll() { std::ranges::fill(values_, kNoCost); }

 private:
  size_t width_;
  std::vector<double> values_;
};

}  // namespace kovu::astar
