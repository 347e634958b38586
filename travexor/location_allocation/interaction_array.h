#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kovu::location_allocation {

/// The correction to gain(insert) - loss(remove) of a swap whose two facilities serve the same demand points. Pairs
/// without an entry are 0. Entries are never removed; each row keeps an upper bound of its values.
class InteractionArray {
 public:
  struct Entry {
    int32_t removal;
    int32_t insertion;
    double value;
    int32_t next;  ///< The older entry of the same row, or -1.
  };

  void Initialize(int32_t facility_count);
  double Value(int32_t insertion, int32_t removal) const;
  void Set(int32_t insertion, int32_t removal, double value);

  /// In the order they were made.
  const std::vector<Entry>& Entries() const { return entries_; }
  /// The newest entry of a row, or -1.
  int32_t Head(int32_t insertion) const { return rows_[insertion].head; }
  double UpperBound(int32_t insertion) const { return rows_[insertion].upper_bound; }

 private:
  struct Row {
    double upper_bound = 0.0;
    int32_t head = -1;
  };
  static uint64_t Key(int32_t insertion, int32_t removal) {
    return uint64_t{static_cast<uint32_t>(insertion)} << 32 | static_cast<uint32_t>(removal);
  }

  std::vector<Row> rows_;
  std::vector<Entry> entries_;
  std::unordered_map<uint64_t, int32_t> index_;
};

}  // namespace kovu::location_allocation
