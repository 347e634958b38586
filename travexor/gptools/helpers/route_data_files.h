#pragma once

#include <filesystem>
#include <vector>

#include "platform/store/workspace.h"

// The database that route data is written to, and the archive that it is shared in.
namespace kovu {

/// A copy of the template database among the resources, or an empty database where there is no template. Throws tool
/// message 210.
Ref<Workspace> CopyTemplateDatabase(std::wstring_view path);

/// The files in and below a folder, sorted, less the lock and time stamp files of a database.
std::vector<std::filesystem::path> CollectArchiveFiles(const std::filesystem::path& folder);

/// Packs those files, with the folder itself, into a ZIP archive.
void ZipRouteDataFolder(const std::filesystem::path& archive, const std::filesystem::path& folder);

}  // namespace kovu
