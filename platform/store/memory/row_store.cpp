#include "platform/store/memory/row_store.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>

namespace kovu::memory {

std::string_view RowStore::Find(int64_t id) const {
  const auto page = id < 0 ? pages_.end() : pages_.find(id / kPageSize);
  return page == pages_.end() ? std::string_view() : page->second->Row(id % kPageSize);
}

int64_t RowStore::After(int64_t id) const {
  if (id++ == std::numeric_limits<int64_t>::max()) return -1;
  for (auto page = pages_.lower_bound(id / kPageSize); page != pages_.end(); ++page) {
    const int64_t first = page->first * kPageSize;
    for (int64_t slot = std::max<int64_t>(id - first, 0); slot < kPageSize; ++slot) {
      if (page->second->sizes[slot] > 0) return first + slot;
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
  const int64_t slot = id % kPageSize;
  count_ += int{page->sizes[slot] == 0} - int{row.empty()};
  page->Put(slot, row);
}

void RowStore::Page::Put(int64_t slot, std::string_view row) {
  // A row of this page, which a change of the buffer would move, is copied first.
  const std::less_equal<const char*> before;
  if (before(bytes.data(), row.data()) && !before(bytes.data() + bytes.size(), row.data()) && !row.empty())
    return Put(slot, std::string(row));
  if (row.size() <= sizes[slot]) {
    std::copy(row.begin(), row.end(), bytes.begin() + static_cast<std::ptrdiff_t>(starts[slot]));
    unused += sizes[slot] - row.size();
    sizes[slot] = row.size();
    return;
  }
  unused += sizes[slot];
  sizes[slot] = 0;
  if (unused > bytes.size() / 2) Pack();
  // Rows of one class are alike, so a new page has room for a page of rows like its first, up to 16 KB.
  if (bytes.empty()) bytes.reserve(std::min<size_t>(kPageSize * row.size(), size_t{16} << 10));
  starts[slot] = bytes.size();
  sizes[slot] = row.size();
  bytes += row;
}

void RowStore::Page::Pack() {
  std::string packed;
  packed.reserve(bytes.size() - unused);
  for (int64_t slot = 0; slot < kPageSize; ++slot) {
    const std::string_view row = Row(slot);
    starts[slot] = packed.size();
    packed += row;
  }
  bytes.swap(packed);
  unused = 0;
}

}  // namespace kovu::memory
