#pragma once

#include <vector>

namespace VRP::General {

/// Numbers whose summed distance from any point is answered by one binary search.
class Deviation_set {
 public:
  void clear();
  void add(double value) { entries_.push_back({value}); }
  /// Comes after the last `add` and before any question.
  void prepare();

  int size() const { return static_cast<int>(entries_.size()); }
  double sum() const { return sum_; }
  double absolute_deviation(double from) const;

 private:
  struct Entry {
    double value;
    double below = 0;  ///< Summed distance to the values before it.
    double above = 0;  ///< And to those after it.
  };

  std::vector<Entry> entries_;  ///< Ascending.
  double sum_ = 0;
};

}  // namespace VRP::General
