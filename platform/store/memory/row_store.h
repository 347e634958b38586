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
  /// Empty if there is no such row.
  std::string_view Find(int64_t id) const;
  /// The lowest ID above `id` that has a row; -1 if there is none.
  int64_t After(int64_t id) const;
  /// Calls `visit(id, row)` for every row, in the order of their IDs.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const auto& [number, page] : pages_) {
      for (int64_t slot = 0; slot < kPageSize; ++slot) {
        if (const std::string& row = (*page)[slot]; !row.empty())
          visit(number * kPageSize + slot, std::string_view(row));
      }
    }
  }

  /// An empty row removes it.
  void Put(int64_t id, std::string_view row);

 private:
  static constexpr int64_t kPageSize = 64;
  using Page = std::array<std::string, kPageSize>;

  std::map<int64_t, std::shared_ptr<Page>> pages_;
  int64_t count_ = 0;
};

}  // namespace kovu::memory
