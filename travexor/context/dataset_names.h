#pragma once

#include <string>
#include <string_view>

#include "platform/store/dataset.h"

namespace kovu {

/// The name less what a table's name cannot hold: all but letters, digits and underscores, and all before the first
/// letter. Throws E_INVALIDARG for an empty name.
std::wstring RemoveInvalidNameCharacters(std::wstring_view name);

/// The cleaned name with a suffix of digits and lower-case letters that makes it new in the workspace. A table's name
/// must not be that of a feature class either, nor the other way round.
std::wstring MakeUniqueDatasetName(Workspace& workspace, std::wstring_view base_name, DatasetType type);

}  // namespace kovu
