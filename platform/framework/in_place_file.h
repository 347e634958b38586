#pragma once

#include <filesystem>
#include <string_view>

namespace kovu {

/// For a file that is opened in place and emptied, as a log is, where the file at `path`, or the one that a link there
/// leads to, has other names too, as a hard link gives it: puts an empty file of the same mode in its place under this
/// name, so that the file opened there is a new one, and the other names keep what they hold, as they do where a file
/// is replaced. False where the file has other names and keeps them, as in a folder that cannot be written: the file
/// is then not to be opened, since what it takes would reach the other names too, and no error is left on the thread.
bool SeparateFromOtherNames(const std::filesystem::path& path);

/// The same for a file that is appended to in place, as a log of every run is: the file put in its place holds a copy
/// of what it held, so that this name keeps its earlier lines and what is appended reaches none of the other names.
/// False, as above, where the file keeps its other names.
bool SeparateFromOtherNamesKeepingItsLines(const std::filesystem::path& path);

/// Why a file that SeparateFromOtherNames left with its other names is not written, to go after "cannot be opened: ".
inline constexpr std::wstring_view kSharedFileReason =
    L"it has other names too, which it would be written through, and its folder cannot take a file of its own";

}  // namespace kovu
