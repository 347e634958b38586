#pragma once

// Writing an output at a catalog path, over what may be there.

#include <functional>
#include <string_view>

#include "platform/store/catalog.h"
#include "platform/store/table.h"

namespace kovu {

/// Creates the table that `path` names and lets `fill` write its rows. A table that is there already is replaced only
/// once the new one is whole: in a database or in memory both happen in one transaction, and in a folder the new files
/// are written beside the old ones and then renamed over them. A failure, or a cancel, leaves what was there as it was:
/// no part of a new table, nor the GeoPackage that was made for it.
/// A network, a feature dataset, or a table that a network takes as a source is never replaced.
void WriteOutputTable(std::wstring_view path, TableDefinition definition, const std::function<void(Table&)>& fill);

/// The parts of an output's path. A path of a folder that names no table in it names one by its last component:
/// "out/Stops" is the table "Stops" of the folder "out", a shapefile or a dBASE table as its fields say. A folder that
/// is there is a workspace without a name, as a database is.
CatalogPathParts SplitOutputPath(std::wstring_view path);

}  // namespace kovu
