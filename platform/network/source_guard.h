#pragma once

// What keeps the tables of a network in place.

#include <string_view>

#include "platform/store/workspace.h"

namespace kovu {

/// Throws store_error::kAlreadyExists for a table that a network of the workspace takes as a source: no output
/// replaces that, whatever it may overwrite. A network that cannot be opened holds nothing back.
void RequireNoNetworkSource(Workspace& workspace, std::wstring_view table);

/// Throws store_error::kAlreadyExists for a table of an analysis layer, as the project's database holds them: a class
/// of the layer, which it cannot be opened without, or a table that the layer names after the feature dataset of its
/// classes, such as its directions. A table that cannot be opened is no class.
void RequireNoAnalysisClass(Workspace& workspace, const CatalogEntry& taken);

/// Throws store_error::kAlreadyExists unless `taken`, which the output `path` names, is a table that an output may
/// replace: a feature dataset or a network would go with all that it holds, a network's source with its network, and
/// a class of an analysis layer with the layer. A table that cannot be opened, such as one whose stored schema is
/// damaged, cannot be replaced either, and is refused with the reason it does not open.
void RequireReplaceableTable(Workspace& workspace, const CatalogEntry& taken, std::wstring_view path);

}  // namespace kovu
