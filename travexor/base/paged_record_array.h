#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "travexor/base/pages.h"

namespace kovu {

/// Records in blocks of 1000. A read outside the array gives a record of zeros. Comparators answer as strcmp does.
template <class T>
class PagedRecordArray {
 public:
  using value_type = T;

  PagedRecordArray() = default;
  PagedRecordArray(const PagedRecordArray&) = delete;
  PagedRecordArray& operator=(const PagedRecordArray&) = delete;

  int32_t Count() const { return static_cast<int32_t>(size()); }

  const T& Get(int32_t index) const {
    static const T kDefault{};
    return index >= 0 && index < Count() ? (*this)[index] : kDefault;
  }

  /// Replaces a record, or appends one at Count(). False for any other index.
  bool Set(int32_t index, const T& record) {
    if (index < 0 || index > Count()) return false;
    if (index == Count()) {
      push_back(record);
    } else {
      (*this)[index] = record;
    }
    return true;
  }

  /// Does nothing to records that are shared from another array.
  void Clear() {
    if (owns_) records_->clear();
  }

  /// Drops this array's records and reads those of `other` from now on.
  void ShareFrom(const PagedRecordArray& other) {
    records_ = other.records_;
    owns_ = false;
  }

  /// Hoare's quicksort around the middle record, from `low` to `high`, both included.
  template <class Compare>
  void Sort(int32_t low, int32_t high, Compare compare) {
    auto& records = *records_;
    while (low < high) {
      int32_t up = low;
      int32_t down = high;
      const T pivot = records[low + (high - low) / 2];
      while (up <= down) {
        while (compare(records[up], pivot) < 0) ++up;
        while (compare(records[down], pivot) > 0) --down;
        if (up <= down) std::swap(records[up++], records[down--]);
      }
      Sort(low, down, compare);
      low = up;
    }
  }

  /// Fills `destination` with the records of this sorted array that equal `key`: the one that a binary search finds,
  /// those before it going down, then those after it. False when the destination shares another array's records.
  template <class Compare, class Key>
  bool CopyEqualRange(Compare compare, const Key& key, PagedRecordArray& destination) const {
    destination.Clear();
    const int32_t found = Search(compare, key);
    if (found < 0) return true;
    if (!destination.owns_) return false;
    for (int32_t i = found; i >= 0 && compare(key, Get(i)) == 0; --i) destination.push_back(Get(i));
    for (int32_t i = found + 1; i < Count() && compare(key, Get(i)) == 0; ++i) destination.push_back(Get(i));
    return true;
  }

  size_t size() const { return records_->size(); }
  bool empty() const { return records_->empty(); }
  T& operator[](size_t index) { return (*records_)[index]; }
  const T& operator[](size_t index) const { return (*records_)[index]; }
  auto begin() { return records_->begin(); }
  auto end() { return records_->end(); }
  auto begin() const { return std::as_const(*records_).begin(); }
  auto end() const { return std::as_const(*records_).end(); }
  void push_back(const T& record) { records_->push_back(record); }
  void clear() { Clear(); }

 private:
  using Records = Pages<T, 1000>;

  template <class Compare, class Key>
  int32_t Search(Compare& compare, const Key& key) const {
    for (int32_t low = 0, high = Count() - 1; low <= high;) {
      const int32_t middle = low + (high - low) / 2;
      const auto order = compare(key, Get(middle));
      if (order == 0) return middle;
      if (order < 0) {
        high = middle - 1;
      } else {
        low = middle + 1;
      }
    }
    return -1;
  }

  std::shared_ptr<Records> records_ = std::make_shared<Records>();
  bool owns_ = true;
};

}  // namespace kovu
