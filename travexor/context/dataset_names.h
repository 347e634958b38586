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

/// Whether the table of an analysis class has this name: the layer's name and "_", if any, then the class's name and
/// the suffix of MakeUniqueDatasetName, as in "Trip_Stops1a3l1pq" and "Stops1a3l1pq". Tables of older projects may
/// only begin with the class's name; look for those only when no table has this form.
bool IsTableOfClass(std::wstring_view dataset, std::wstring_view class_name);

}  // namespace kovu
