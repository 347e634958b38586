#pragma once

#include <string_view>

#include "platform/com/ref.h"

namespace kovu {
class NetworkDataset;
class Workspace;
}  // namespace kovu

// Opening what the OpenLR cache and its decoders work on, by the paths and names that a network's settings hold.
namespace kovu::openlr {

/// Opens the workspace of a database path by its extension, compared without regard to case: ".lms" or
/// ".loomstore". A path whose last component has no extension, or has another, fails with E_NOTIMPL.
Ref<Workspace> OpenWorkspaceFromPath(std::wstring_view path);

/// The network dataset of that name in the workspace; E_UNEXPECTED when it holds none.
Ref<NetworkDataset> OpenDatasetByName(Workspace& workspace, std::wstring_view name);

}  // namespace kovu::openlr
