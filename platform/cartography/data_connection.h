#pragma once

#include <filesystem>
#include <string>

#include "platform/framework/json.h"

namespace kovu {
class Dataset;
class DatasetName;
class Workspace;
}  // namespace kovu

namespace kovu::carto {

/// Where a layer's data lies: a workspace, and a dataset in it unless the workspace itself is meant.
struct DataConnection {
  /// Absolute, or the path of a workspace in memory.
  std::wstring workspace;
  std::wstring feature_dataset;
  std::wstring dataset;

  bool IsEmpty() const { return workspace.empty(); }
  /// What `OpenCatalogPath` and its kin take.
  std::wstring CatalogPath() const;

  bool operator==(const DataConnection&) const = default;
};

/// Empty for an in-memory table that has no workspace.
DataConnection GetDataConnectionFromDataset(const Dataset& dataset);
DataConnection GetWorkspaceConnectionFromWorkspace(const Workspace& workspace);
/// By the text alone: nothing is opened.
DataConnection GetDataConnectionFromPath(std::wstring_view catalog_path);

/// The workspace is written relative to the absolute folder `base`, so that the two can move together. One that lies
/// outside the folder `home`, which is `base` unless given, is also written in full, and found there if only the folder
/// has moved.
Json DataConnectionToJson(const DataConnection& connection, const std::filesystem::path& base,
                          const std::filesystem::path& home = {});
DataConnection DataConnectionFromJson(const Json& json, const std::filesystem::path& base);

}  // namespace kovu::carto
