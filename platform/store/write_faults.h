#pragma once

#include <cstdint>
#include <filesystem>

namespace kovu {

/// For tests of what a failed write leaves behind. While one lives, the writes that this thread makes to databases are
/// counted, and the chosen one fails as a full disk would make it fail. Scopes do not nest.
class WriteFaults {
 public:
  /// Fails the `fail_at`-th write from now, counting from 1; 0 fails none and only counts.
  explicit WriteFaults(int64_t fail_at = 0);
  WriteFaults(const WriteFaults&) = delete;
  ~WriteFaults();

  /// The writes tried so far, the failed one included.
  int64_t Tried() const { return tried_; }
  bool Failed() const { return fail_at_ > 0 && tried_ >= fail_at_; }

  /// A store calls this before each write to `file`: statements that change data or schema, and commits. It throws
  /// store_error::kStorage for the chosen write.
  static void BeforeWrite(const std::filesystem::path& file);

 private:
  int64_t fail_at_;
  int64_t tried_ = 0;
};

}  // namespace kovu
