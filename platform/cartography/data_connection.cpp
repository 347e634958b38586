/*
 * Translates the place of a dataset between open objects, catalog paths and JSON. Writing stores a
 * workspace relative to a base folder where it can, and in full where that might not be enough.
 * Reading tries the relative place first and falls back on the full one, so both functions must be
 * given the matching base folder.
 */
#include "platform/cartography/data_connection.h"

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/names.h"

namespace kovu::carto {

std::wstring DataConnection::CatalogPath() const {
  std::wstring path = workspace;
  for (const std::wstring* name : {&feature_dataset, &dataset}) {
    if (!name->empty()) path += L"/" + *name;
  }
  return path;
}

DataConnection GetDataConnectionFromDataset(const Dataset& dataset) {
  const Ref<Workspace> workspace = dataset.GetWorkspace();
  if (!workspace) return {};
  const CatalogEntry entry = dataset.Entry();
  // A shapefile's path has an extension that its name may lack.
  if (workspace->Kind() == WorkspaceKind::kFolder) return GetDataConnectionFromPath(dataset.CatalogPath());
  return {workspace->Path(), entry.feature_dataset, entry.name};
}

DataConnection GetWorkspaceConnectionFromWorkspace(const Workspace& workspace) { return {workspace.Path()}; }

DataConnection GetDataConnectionFromPath(std::wstring_view catalog_path) {
  const CatalogPathParts parts = SplitCatalogPath(catalog_path);
  return {parts.workspace, parts.feature_dataset, parts.name};
}

Json DataConnectionToJson(const DataConnection& connection, const std::filesystem::path& base,
                          const std::filesystem::path& home) {
  Json json;
  if (connection.IsEmpty()) return json;
  // Normalised first because lexically_relative compares the paths as text, without looking at the
  // disk.
  const std::filesystem::path workspace = ToPath(connection.workspace).lexically_normal();
  const std::filesystem::path relative = workspace.lexically_relative(base);
  // Empty when the workspace path is not absolute while the base is; then only the full path is
  // written.
  if (!relative.empty()) json.Set(L"relativeWorkspace", PathText(relative));
  const std::filesystem::path inside = home.empty() ? relative : workspace.lexically_relative(home);
  // With base /maps/a and home /maps, the workspace /maps/data is "../data" from the base but
  // "data" from home, so no full path is written. Without a home, the leading ".." has it written
  // as well.
  if (inside.empty() || *inside.begin() == "..") json.Set(L"workspace", connection.workspace);
  if (!connection.feature_dataset.empty()) json.Set(L"featureDataset", connection.feature_dataset);
  if (!connection.dataset.empty()) json.Set(L"dataset", connection.dataset);
  return json;
}

DataConnection DataConnectionFromJson(const Json& json, const std::filesystem::path& base) {
  DataConnection connection{json.Get<std::wstring>(L"workspace"), json.Get<std::wstring>(L"featureDataset"),
                            json.Get<std::wstring>(L"dataset")};
  if (std::wstring relative; json.Read(L"relativeWorkspace", relative)) {
    std::filesystem::path moved = (base / ToPath(relative)).lexically_normal();
    // A workspace that is the base itself is stored as ".", which normalises to a path ending in a
    // slash; parent_path takes that slash off.
    if (!moved.has_filename()) moved = moved.parent_path();
    std::error_code ignored;
    // The relative place is used if it exists, or if there is no full path to fall back on. A
    // failure to look it up counts as not existing and does not throw.
    if (connection.IsEmpty() || exists(moved, ignored)) connection.workspace = PathText(moved);
  }
  return connection;
}

}  // namespace kovu::carto
