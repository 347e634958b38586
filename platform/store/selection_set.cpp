/*
 * Keeps IDs ascending and unique, which the binary search relies on, and searches the table
 * through an ID list.
 */
#include "platform/store/selection_set.h"

#include <algorithm>

namespace kovu {

bool SelectionSet::Contains(int64_t id) const { return std::ranges::binary_search(ids_, id); }

void SelectionSet::Add(std::span<const int64_t> ids) {
  const auto added = ids_.insert(ids_.end(), ids.begin(), ids.end());
  // Only the new tail needs sorting: adding 5, 1 to 2, 5 merges into 1, 2, 5, 5, which then loses
  // the repeat.
  std::sort(added, ids_.end());
  std::inplace_merge(ids_.begin(), added, ids_.end());
  ids_.erase(std::ranges::unique(ids_).begin(), ids_.end());
}

Ref<Cursor> SelectionSet::Search(QueryFilter filter) const {
  if (filter.ids) {
    std::erase_if(*filter.ids, [&](int64_t id) { return !Contains(id); });
  } else {
    filter.ids = ids_;
  }
  return table_->Search(filter);
}

}  // namespace kovu
