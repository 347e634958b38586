#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/store/workspace.h"

// Catalog paths name workspaces and what they hold. Both "/" and "\" separate.
//
//     city.lms                  city.lms/main            city.lms/main/Streets      city.lms/Streets
//     x.loomstore/Stops         x.gpkg/Stops             folder/stops.shp           folder/costs.dbf
//     in_memory/Stops           memory/Stops             memory:<unique>/Stops

namespace kovu {

/// A catalog path taken apart by its text alone; what it names need not exist.
struct CatalogPathParts {
  WorkspaceKind kind = WorkspaceKind::kFolder;
  /// Absolute. A path with no database in it and no ".shp" or ".dbf" at its end is a folder.
  std::wstring workspace;
  std::wstring feature_dataset;
  /// Empty if the path names the workspace. A shapefile's name keeps its extension.
  std::wstring name;
};

/// Throws for a ".kxc" connection, since enterprise databases are not supported.
CatalogPathParts SplitCatalogPath(std::wstring_view path);

/// Throws an error that names `shown` where `path`, or the file that it links to, is the file of a database, as
/// "city.lms/data.gpkg" or "city.gpkg", one of the logs beside it, as "city.gpkg-wal", or another file that it makes:
/// a network's graph file, fast traffic or live traffic table in the folder of a file database, or a side file of a
/// mobile one, as "city.gpkg-side.network-1-0a1b2c3d.graph", or those in its side folders, as
/// "city.gpkg-side.traffic/v1/traffic-….trf". No output file replaces them, since what the database holds would go
/// with them.
void RefuseDatabaseFileAsOutput(std::wstring_view shown, const std::filesystem::path& path);

/// Whether RefuseDatabaseFileAsOutput refuses `path`: for a file that is written in place, as a log that is appended
/// to, and would damage a database's file, as a graph file whose checksum then fails. It throws nothing and leaves the
/// thread's error info as it was.
bool IsFileOfDatabase(const std::filesystem::path& path);

/// For a log that is appended to in place: false where `path` is a file of a database, as IsFileOfDatabase tells;
/// otherwise true, once a file there that has other names too, as a hard link to a database's file has, has become one
/// of this name alone that holds what it held, so that the lines appended reach none of the other names. False as well
/// where it cannot become one, as in a folder that cannot be written: the log is then not written.
bool ReadyToAppend(const std::filesystem::path& path);

/// `path` without the separators that may end it, as a name is joined to it or its extension read.
std::wstring_view WithoutEndSeparators(std::wstring_view path);
/// `name` inside `location`, joined by one "/" whatever separators end `location`.
std::wstring JoinCatalogPath(std::wstring_view location, std::wstring_view name);

/// What a path names.
struct CatalogItem {
  Ref<Workspace> workspace;
  /// None if it is the workspace itself.
  std::optional<CatalogEntry> dataset;
};

/// None if nothing is there. It throws only for a workspace that is there and cannot be opened.
std::optional<CatalogItem> FindCatalogItem(std::wstring_view path);

/// The Workspace, FeatureDataset, Table or other Dataset that a path names. Each of these throws an error that names
/// the path if it is not there or is something else.
Ref<IUnknown> OpenCatalogPath(std::wstring_view path);
Ref<Dataset> OpenDataset(std::wstring_view path);
Ref<Table> OpenTable(std::wstring_view path);
/// While a thread holds a workspace, opening it again on that thread gives the same object and so the same edit
/// session. "in_memory", also called "memory", is always there.
Ref<Workspace> OpenWorkspace(std::wstring_view path);

/// Creates an empty database or folder, as the extension says. Throws if the path exists.
Ref<Workspace> CreateWorkspace(std::wstring_view path);
/// A new workspace in memory. It lives, and its path opens it, while someone holds it or its name object.
Ref<Workspace> CreateMemoryWorkspace(std::wstring_view name = L"Memory");

/// Creates the table that `path` names, whatever name and feature dataset the definition has. The workspace must exist,
/// except that a ".gpkg" file is created. In a folder the extension may be left out.
Ref<Table> CreateTable(std::wstring_view path, TableDefinition definition);

}  // namespace kovu
