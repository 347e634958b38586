#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/framework/random_generator.h"
#include "travexor/base/pages.h"

namespace kovu {

/// A large table of IDs or small records, in pages of 1024, with a randomised quicksort and a binary search.
template <class T>
class PagedArray : public Pages<T, 1024> {
 public:
  void Clear() { this->clear(); }

  /// Sorts the elements from `low` to `high`, both included.
  template <class Less = std::less<>>
  void Sort(int32_t low, int32_t high, Less less = {}) {
    while (low < high) {
      const int32_t split = Partition(low, high, less);
      // Only the smaller part takes stack.
      if (split < (int64_t{low} + high + 1) / 2) {
        Sort(std::exchange(low, split + 1), split, less);
      } else {
        Sort(split + 1, std::exchange(high, split), less);
      }
    }
  }

  /// The index of an element from `low` to `high` whose `key_of` equals `key`, or -1.
  template <class Key, class KeyOf = std::identity>
  int32_t BinarySearch(const Key& key, int32_t low, int32_t high, KeyOf key_of = {}) const {
    while (low <= high) {
      const int32_t middle = low + (high - low) / 2;
      const auto& found = std::invoke(key_of, (*this)[middle]);
      if (found == key) return middle;
      if (found < key) {
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
    return -1;
  }

 private:
  /// The last index of a lower part whose elements are not above any of the rest.
  template <class Less>
  int32_t Partition(int32_t low, int32_t high, Less& less) {
    auto& items = *this;
    std::swap(items[generator_.Integer(low, high)], items[low]);
    const T pivot = items[low];
    int32_t up = low;
    int32_t down = high;
    while (true) {
      while (up < high && less(items[up], pivot)) ++up;
      while (down > low && !less(items[down], pivot)) --down;
      if (up >= down) return up == low ? low : up - 1;
      std::swap(items[up], items[down]);
    }
  }

  RandomGenerator generator_;
};

}  // namespace kovu
