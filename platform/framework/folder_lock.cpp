#include "platform/framework/folder_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"

namespace kovu {

FolderLock::FolderLock(const std::filesystem::path& folder)
    : descriptor_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  while (descriptor_ < 0 || flock(descriptor_, LOCK_EX) != 0) {
    const int error = errno;
    if (descriptor_ >= 0 && error == EINTR) continue;
    if (descriptor_ >= 0) close(descriptor_);
    throw HrException(E_ACCESSDENIED, Format(L"The folder \"{}\" cannot be locked: {}.", PathText(folder),
                                             FromUtf8(std::generic_category().message(error))));
  }
}

FolderLock::~FolderLock() { close(descriptor_); }

}  // namespace kovu
