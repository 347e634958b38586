#pragma once

#include <filesystem>
#include <string_view>

namespace kovu {
class Tin;
}

namespace kovu::sa {

/// Where the working surface of a service area named `name` is saved for inspection: a file in the log folder (the
/// temporary folder when none is set) whose name keeps only the letters, digits, spaces, dashes and underscores of
/// `name`, so that a facility's name cannot lead elsewhere. Empty unless "OutputDebugTIN" is set.
std::filesystem::path DebugTinPath(std::wstring_view name);

/// Saves the data triangles of the surface, with their heights, as a database at `DebugTinPath`, replacing what was
/// there. A copy that cannot be saved is skipped: it is for inspection, and the polygons do not depend on it.
void SaveDebugTin(const Tin& tin, std::wstring_view name);

}  // namespace kovu::sa
