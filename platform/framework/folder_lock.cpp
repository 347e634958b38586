#include "platform/framework/folder_lock.h"

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/lock_wait.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"

namespace kovu {

FolderLock::FolderLock(const std::filesystem::path& folder)
    : descriptor_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  // Tried again every little while rather than waited for, so that a request to stop ends the wait.
  constexpr useconds_t kPause = 20'000;
  // As for a database: a moment's wait is not worth a word.
  constexpr std::chrono::seconds kNoticeAfter{1};
  const auto waiting_since = std::chrono::steady_clock::now();
  while (descriptor_ < 0 || flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    const bool held_elsewhere = descriptor_ >= 0 && (error == EWOULDBLOCK || error == EINTR);
    if (held_elsewhere && !IsLockWaitCancelled()) {
      if (std::chrono::steady_clock::now() - waiting_since >= kNoticeAfter) NoteLockWait(folder);
      usleep(kPause);
      continue;
    }
    if (descriptor_ >= 0) close(descriptor_);
    if (held_elsewhere) {
      throw HrException(E_ABORT, Format(L"The wait for the folder \"{}\" was cancelled.", PathText(folder)));
    }
    throw HrException(E_ACCESSDENIED, Format(L"The folder \"{}\" cannot be locked: {}.", PathText(folder),
                                             FromUtf8(std::generic_category().message(error))));
  }
}

FolderLock::~FolderLock() { close(descriptor_); }

}  // namespace kovu
