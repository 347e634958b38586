#include "platform/store/memory/row_store.h"

#include <iterator>
#include <limits>

namespace kovu::memory {

std::string_view RowStore::Find(int64_t id) const {
  const auto page = id < 0 ? pages_.end() : pages_.find(id / kPageSize);
  return page == pages_.end() ? std::string_view() : (*page->second)[id % kPageSize];
}

int64_t RowStore::After(int64_t id) const {
  if (id++ == std::numeric_limits<int64_t>::max()) return -1;
  for (auto page = pages_.lower_bound(id / kPageSize); page != pages_.end(); ++page) {
    const int64_t first = page->first * kPageSize;
    for (int64_t slot = std::max<int64_t>(id - first, 0); slot < kPageSize; ++slot) {
      if (!(*page->second)[slot].empty()) return first + slot;
    }
  }
  return -1;
}

void RowStore::Put(int64_t id, std::string_view row) {
  // Rows are mostly added at the end, into the last page: that one is found without a search.
  const int64_t number = id / kPageSize;
  const auto last = pages_.empty() ? pages_.end() : std::prev(pages_.end());
  std::shared_ptr<Page>& page =
      (last != pages_.end() && last->first == number ? last : pages_.try_emplace(pages_.end(), number))->second;
  if (page.use_count() != 1) page = page ? std::make_shared<Page>(*page) : std::make_shared<Page>();
  std::string& slot = (*page)[id % kPageSize];
  count_ += int{slot.empty()} - int{row.empty()};
  std::string(row).swap(slot);
}

}  // namespace kovu::memory
