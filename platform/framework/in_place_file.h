#pragma once

#include <filesystem>

namespace kovu {

/// For a file that is opened in place and emptied, as a log is, where the file at `path`, or the one that a link there
/// leads to, has other names too, as a hard link gives it: puts an empty file of the same mode in its place under this
/// name, so that the file opened there is a new one, and the other names keep what they hold, as they do where a file
/// is replaced.
void SeparateFromOtherNames(const std::filesystem::path& path);

}  // namespace kovu
