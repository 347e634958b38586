/*
 * Creates folders and files under names not yet taken, and removes them when their owner goes.
 * Both creators try a numbered name and let the system refuse it if it exists, instead of looking
 * first, so two processes cannot end up with the same one.
 */
#include "travexor/traffic/providers/temporary_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"

namespace kovu {

TemporaryFolderProvider::~TemporaryFolderProvider() {
  for (const std::filesystem::path& folder : folders_) {
    std::error_code ignored;  // one folder that stays must not keep the others
    std::filesystem::remove_all(folder, ignored);
  }
}

std::filesystem::path TemporaryFolderProvider::CreateFolder() {
  // Held for the whole call, as it guards both the lazily set parent and the list of folders.
  const std::lock_guard lock(mutex_);
  if (parent_.empty()) parent_ = GetTempPath();
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &utc);
  for (unsigned long counter = 0;; ++counter) {
    std::filesystem::path folder = parent_ / fmt::format("{}{}", stamp, counter);
    // Private whatever the umask, as a temporary folder of the system is: others could change the feeds in it.
    if (mkdir(folder.c_str(), 0700) == 0) {
      // Listed only after mkdir succeeded, so the destructor removes no folder that somebody else
      // made.
      folders_.push_back(folder);
      return folder;
    }
    // Only a taken name is worth another number; any other error would come back for each one and
    // the loop would not end.
    if (const int reason = errno; reason != EEXIST) {
      throw HrException(E_FAIL, Format(L"Cannot create the folder {}: {}.", PathText(folder),
                                       FromUtf8(std::generic_category().message(reason))));
    }
  }
}

std::filesystem::path CreateUniqueFile(const std::filesystem::path& folder, std::wstring_view prefix,
                                       std::wstring_view extension) {
  // Starting from the process id spreads processes over different numbers: id 70000 starts at
  // 4464.
  for (unsigned counter = static_cast<unsigned>(getpid()) & 0xffff;; ++counter) {
    std::filesystem::path path = folder / (std::wstring(prefix) + std::to_wstring(counter) + std::wstring(extension));
    const int handle = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (handle >= 0) {
      // The empty file stays behind to hold the name until the caller opens it by path.
      close(handle);
      return path;
    }
    if (const int reason = errno; reason != EEXIST) {
      throw HrException(E_FAIL, Format(L"Cannot create a file in {}: {}.", PathText(folder),
                                       FromUtf8(std::generic_category().message(reason))));
    }
  }
}

TemporaryFile::~TemporaryFile() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

}  // namespace kovu
