#pragma once

// What keeps the tables of a network in place.

#include <string_view>

#include "platform/store/workspace.h"

namespace kovu {

/// Throws store_error::kAlreadyExists for a table that a network of the workspace takes as a source: no output
/// replaces that, whatever it may overwrite. A network that cannot be opened holds nothing back.
void RequireNoNetworkSource(Workspace& workspace, std::wstring_view table);

}  // namespace kovu
