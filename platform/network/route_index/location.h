#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/framework/files.h"
#include "platform/store/workspace.h"

namespace kovu {

class NetworkDataset;

/// Where the route index of a network lies: a folder named with ".rix" beside its database, holding files whose names
/// are the base path followed by an extension. The build writes them, the classic solves read them.
///
/// For a folder workspace the folder is the workspace path, a separator and the dataset name. For a file database the
/// workspace path is cut at its last "." (of the whole path, not only of its last part): "town.lms" gives "town.rix".
/// A single-file database keeps its extension, "town.gpkg" giving "town.gpkg.rix", so that the networks of "town.lms"
/// and "town.gpkg" in one folder never share index files. A backslash counts as a separator.
std::wstring RouteIndexFolderText(std::wstring_view workspace_path, WorkspaceKind kind, std::wstring_view dataset_name);
std::wstring RouteIndexBasePathText(std::wstring_view workspace_path, WorkspaceKind kind,
                                    std::wstring_view dataset_name);

/// Empty for a network in memory, which has no place for files.
std::filesystem::path GetRouteIndexFolder(const NetworkDataset& network);
std::filesystem::path GetRouteIndexBasePath(const NetworkDataset& network);

/// The base path followed by an extension such as ".tix".
inline std::filesystem::path RouteIndexFile(const std::filesystem::path& base, std::string_view extension) {
  return std::filesystem::path(base.native() + std::string(extension));
}

/// Where a build writes a file of the index before the file takes the place of the one that `RouteIndexFile` names:
/// its name followed by ".draft", cut short as `PathBeside` says where the folder takes no name so long. Readers never
/// open it.
inline std::filesystem::path RouteIndexDraftFile(const std::filesystem::path& base, std::string_view extension) {
  return PathBeside(RouteIndexFile(base, extension), ".draft");
}

/// The extensions of the files of an index, its travel-mode file first: without it nothing of the index opens.
inline constexpr std::string_view kRouteIndexExtensions[] = {".tix",   ".iix", ".eix", ".wix",        ".aix.0",
                                                             ".aix.1", ".lix", ".pix", ".graph.iperm"};

/// Removes the files of the index at `base`, its drafts, and its folder where nothing else is left in it. Files that
/// are not there are no error.
void RemoveRouteIndex(const std::filesystem::path& base);
/// Removes the drafts of the index at `base`, also those half written by a build that was killed. Throws nothing.
void RemoveRouteIndexDrafts(const std::filesystem::path& base);

}  // namespace kovu
