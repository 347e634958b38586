#include "platform/framework/in_place_file.h"

#include <sys/stat.h>

#include "platform/com/error.h"
#include "platform/framework/files.h"

namespace kovu {

void SeparateFromOtherNames(const std::filesystem::path& path) {
  std::error_code unresolved;
  const std::filesystem::path file =
      std::filesystem::is_symlink(path, unresolved) ? std::filesystem::canonical(path, unresolved) : path;
  struct stat status {};
  if (unresolved || stat(file.c_str(), &status) != 0) return;
  if (!S_ISREG(status.st_mode) || status.st_nlink <= 1) return;
  // An empty file of the same mode takes the name's place in one step, so that the name never lacks a file. Where it
  // cannot be made there, the file is opened as it is.
  try {
    FileReplacement empty(file);
    empty.Commit();
  } catch (const HrException&) {
  }
}

}  // namespace kovu
