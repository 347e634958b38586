#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace kovu::memory {

/// Packed rows by their IDs, which are not negative. A copy shares the pages of rows until either side changes one,
/// which is what makes a savepoint cheap.
class RowStore {
 public:
  int64_t Count() const { return count_; }
  /// Empty if there is no such row. Valid until the next Put.
  std::string_view Find(int64_t id) const;
  /// The lowest ID above `id` that has a row; -1 if there is none.
  int64_t After(int64_t id) const;
  /// Calls `visit(id, row)` for every row, in the order of their IDs.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const auto& [number, page] : pages_) {
      for (int64_t slot = 0; slot < kPageSize; ++slot) {
        if (const std::string_view row = page->Row(slot); !row.empty()) visit(number * kPageSize + slot, row);
      }
    }
  }

  /// An empty row removes it.
  void Put(int64_t id, std::string_view row);

 private:
  static constexpr int64_t kPageSize = 64;

  /// The rows of 64 IDs in one buffer, so that a row costs no allocation of its own. A row that grows moves to the end
  /// of the buffer, which is packed again once more than half of it is left over by rows that moved or went.
  struct Page {
    std::string_view Row(int64_t slot) const { return std::string_view(bytes).substr(starts[slot], sizes[slot]); }
    void Put(int64_t slot, std::string_view row);
    void Pack();

    std::string bytes;
    std::array<size_t, kPageSize> starts{};
    std::array<size_t, kPageSize> sizes{};
    size_t unused = 0;
  };

  std::map<int64_t, std::shared_ptr<Page>> pages_;
  int64_t count_ = 0;
};

}  // namespace kovu::memory
