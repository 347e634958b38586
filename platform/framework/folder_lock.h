#pragma once

#include <filesystem>

namespace kovu {

/// Waits until no other process or thread holds the lock of a folder, and holds it. It ends with its process at the
/// latest. A wait of more than a moment is told to the lock wait notice (see SetLockWaitNotice). Throws E_ACCESSDENIED
/// when the folder cannot be locked, and E_ABORT when the wait is cancelled (see SetLockWaitCancel).
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder);
  FolderLock(const FolderLock&) = delete;
  ~FolderLock();

 private:
  int descriptor_;
};

}  // namespace kovu
