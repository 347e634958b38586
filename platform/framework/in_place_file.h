#pragma once

#include <filesystem>

namespace kovu {

/// For a file that is opened in place and emptied, as a log is, where the file at `path`, or the one that a link there
/// leads to, has other names too, as a hard link gives it: puts an empty file of the same mode in its place under this
/// name, so that the file opened there is a new one, and the other names keep what they hold, as they do where a file
/// is replaced.
void SeparateFromOtherNames(const std::filesystem::path& path);

/// The same for a file that is appended to in place, as a log of every run is: the file put in its place holds a copy
/// of what it held, so that this name keeps its earlier lines and what is appended reaches none of the other names.
void SeparateFromOtherNamesKeepingItsLines(const std::filesystem::path& path);

}  // namespace kovu
