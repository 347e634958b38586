#include "platform/framework/in_place_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kovu {

void SeparateFromOtherNames(const std::filesystem::path& path) {
  std::error_code unresolved;
  const std::filesystem::path file =
      std::filesystem::is_symlink(path, unresolved) ? std::filesystem::canonical(path, unresolved) : path;
  struct stat status {};
  if (unresolved || stat(file.c_str(), &status) != 0) return;
  // Where the name cannot be taken off, the file is opened as it is.
  if (S_ISREG(status.st_mode) && status.st_nlink > 1) unlink(file.c_str());
}

}  // namespace kovu
