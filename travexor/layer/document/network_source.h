#pragma once

// The name by which a stored layer finds its network again.

#include <string_view>

#include "platform/network/network_dataset.h"
#include "platform/store/names.h"

namespace kovu {

/// Null when the name is null, cannot be opened or stands for something else.
Ref<NetworkDataset> TryOpenNetwork(const DatasetName* name);

/// `document` is a file or a folder. Each gives the name itself when it is null, when there is no document, and when
/// the workspace lies in memory; else a changed copy.
Ref<DatasetName> WithRelativePath(DatasetName* name, std::wstring_view document);
Ref<DatasetName> WithFullPath(DatasetName* name, std::wstring_view document);

}  // namespace kovu
