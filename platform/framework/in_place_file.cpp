#include "platform/framework/in_place_file.h"

#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "platform/com/error.h"
#include "platform/framework/files.h"

namespace kovu {
namespace {

/// The file at `path`, or the one that a link there leads to, where it is a plain file that has other names too.
std::optional<std::filesystem::path> FileOfOtherNames(const std::filesystem::path& path) {
  std::error_code unresolved;
  const std::filesystem::path file =
      std::filesystem::is_symlink(path, unresolved) ? std::filesystem::canonical(path, unresolved) : path;
  struct stat status {};
  if (unresolved || stat(file.c_str(), &status) != 0) return std::nullopt;
  if (!S_ISREG(status.st_mode) || status.st_nlink <= 1) return std::nullopt;
  return file;
}

/// A file of the same mode takes the name's place in one step, so that the name never lacks a file. False where it
/// cannot be made there, or the old one cannot be read whole; no error is left on the thread.
bool ReplaceUnderThisName(const std::filesystem::path& file, bool keeps_lines) {
  const PreserveErrorInfo unchanged;
  try {
    FileReplacement replacement(file);
    if (keeps_lines) {
      std::ifstream old(file, std::ios::binary);
      if (!old) return false;
      if (old.peek() != std::ifstream::traits_type::eof()) replacement.out() << old.rdbuf();
      if (old.bad()) return false;
    }
    replacement.Commit();
    return true;
  } catch (const HrException&) {
    return false;
  }
}

}  // namespace

bool SeparateFromOtherNames(const std::filesystem::path& path) {
  const std::optional<std::filesystem::path> file = FileOfOtherNames(path);
  return !file || ReplaceUnderThisName(*file, false);
}

bool SeparateFromOtherNamesKeepingItsLines(const std::filesystem::path& path) {
  const std::optional<std::filesystem::path> file = FileOfOtherNames(path);
  return !file || ReplaceUnderThisName(*file, true);
}

}  // namespace kovu
