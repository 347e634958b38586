#pragma once

#include "platform/network/network_dataset.h"
#include "travexor/base/result.h"

// From the description of a network to the network, and to the classes beside it.
namespace kovu {

struct NetworkPath {
  std::wstring workspace;
  std::wstring feature_dataset;
  std::wstring network;
  /// That of the workspace, with its period.
  std::wstring extension;
};

/// By the text alone. E_UNEXPECTED for a path with fewer than three levels, and 30070 for a workspace without an
/// extension.
RZResultT SplitNetworkCatalogPath(std::wstring_view catalog_path, NetworkPath& parts);

/// Opens the network at the description's path. Whatever keeps it from opening gives 30060.
RZResultT OpenWorkspaceFromPath(const NetworkDescription* description, Ref<NetworkDataset>& network);

/// A feature class of the network's feature dataset. Throws E_FAIL when there is none.
Ref<Table> OpenSiblingFeatureClass(const NetworkDescription& description, std::wstring_view class_name);

/// A class of the container's workspace, with the database and owner of the container's own name.
Ref<Table> OpenQualifiedClass(const Dataset& container, std::wstring_view class_name);

/// The newest kind of network that a workspace can hold: 4 for a database, and 340 for one that has no release.
int32_t GetNetworkSchemaLevel(const Workspace& workspace);

}  // namespace kovu
