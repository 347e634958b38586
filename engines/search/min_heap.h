#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engines/search/search_location.h"

namespace kovu::rz {

/// A four-way heap of items by weights that are not negative.
///
/// Such doubles order as their bits do, and the unused places hold the largest key. So the least of four children is
/// found with integer moves, without a bounds test or a branch to mispredict.
class Min_heap {
 public:
  bool empty() const { return size_ == 0; }
  /// Infinite when the heap is empty.
  double top_weight() const { return std::bit_cast<double>(keys_[0]); }
  uint32_t top_item() const { return items_[0]; }
  /// In no particular order.
  std::span<const uint32_t> items() const { return {items_.data(), size_}; }

  /// A hint for prefetching: the second lightest item is one of these. In a small heap some have left or never came.
  std::span<const uint32_t> runners_up() const { return {&items_[1], arity}; }

  void clear() {
    std::fill_n(keys_.begin(), size_, unused);
    size_ = 0;
  }

  void push(double weight, uint32_t item) {
    if (size_ + arity >= keys_.size()) {
      keys_.resize(2 * keys_.size(), unused);
      items_.resize(keys_.size());
    }
    sift_up(size_++, std::bit_cast<uint64_t>(weight + 0.0), item);  // Adding zero turns -0 into +0.
  }

  // The hole sinks to the bottom and the last entry rises from there, which is seldom more than a step.
  void pop() {
    const size_t last = --size_;
    const uint64_t last_key = std::exchange(keys_[last], unused);
    if (last == 0) return;
    size_t hole = 0;
    for (size_t first = 1; first < last; first = arity * hole + 1) {
      const size_t left = first + (keys_[first + 1] < keys_[first]);
      const size_t right = first + 2 + (keys_[first + 3] < keys_[first + 2]);
      const size_t least = left + (right - left) * (keys_[right] < keys_[left]);
      keys_[hole] = keys_[least];
      items_[hole] = items_[least];
      hole = least;
    }
    sift_up(hole, last_key, items_[last]);
  }

 private:
  static constexpr size_t arity = 4;
  static constexpr uint64_t unused = std::bit_cast<uint64_t>(infinity);

  void sift_up(size_t hole, uint64_t key, uint32_t item) {
    while (hole > 0) {
      const size_t parent = (hole - 1) / arity;
      if (keys_[parent] <= key) break;
      keys_[hole] = keys_[parent];
      items_[hole] = items_[parent];
      hole = parent;
    }
    keys_[hole] = key;
    items_[hole] = item;
  }

  std::vector<uint64_t> keys_ = std::vector<uint64_t>(64, unused);
  std::vector<uint32_t> items_ = std::vector<uint32_t>(64);
  size_t size_ = 0;
};

}  // namespace kovu::rz
