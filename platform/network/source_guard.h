#pragma once

// What keeps the tables of a network in place.

#include <string_view>

#include "platform/store/workspace.h"

namespace kovu {

/// Throws store_error::kAlreadyExists for a table that a network of the workspace takes as a source: no output
/// replaces that, whatever it may overwrite. A network that cannot be opened holds nothing back.
void RequireNoNetworkSource(Workspace& workspace, std::wstring_view table);

/// Throws store_error::kAlreadyExists for a table that holds a class of an analysis layer, as those of the project's
/// database do: the layer cannot be opened without it. A table that cannot be opened holds nothing back.
void RequireNoAnalysisClass(Workspace& workspace, std::wstring_view table);

/// Throws store_error::kAlreadyExists unless `taken`, which the output `path` names, is a table that an output may
/// replace: a feature dataset or a network would go with all that it holds, a network's source with its network, and
/// a class of an analysis layer with the layer.
void RequireReplaceableTable(Workspace& workspace, const CatalogEntry& taken, std::wstring_view path);

}  // namespace kovu
