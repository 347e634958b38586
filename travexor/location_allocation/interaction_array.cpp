/*
 * Stores swap corrections sparsely: a hash index finds the entry of a pair, and each row chains
 * its entries newest first through positions in one vector.
 */
#include "travexor/location_allocation/interaction_array.h"

#include <stdexcept>

namespace kovu::location_allocation {

void InteractionArray::Initialize(int32_t facility_count) {
  rows_.assign(facility_count, {});
  entries_.clear();
  index_.clear();
}

double InteractionArray::Value(int32_t insertion, int32_t removal) const {
  const auto found = index_.find(Key(insertion, removal));
  return found == index_.end() ? 0.0 : entries_[found->second].value;
}

void InteractionArray::Set(int32_t insertion, int32_t removal, double value) {
  if (insertion < 0 || insertion >= static_cast<int32_t>(rows_.size())) throw std::out_of_range("insertion");
  Row& row = rows_[insertion];
  // Within Set the bound only rises: overwriting 5 with 2 leaves it at 5.
  if (value > row.upper_bound) row.upper_bound = value;
  const auto [found, inserted] = index_.try_emplace(Key(insertion, removal), static_cast<int32_t>(entries_.size()));
  if (!inserted) {
    entries_[found->second].value = value;
    return;
  }
  // A new pair of 0 needs no entry, so the key just added is taken out again.
  if (value == 0.0) {
    index_.erase(found);
    return;
  }
  entries_.push_back({removal, insertion, value, row.head});
  row.head = found->second;
}

}  // namespace kovu::location_allocation
