/*
 * Opens workspaces and network datasets for OpenLR code, turning an unsupported extension or an
 * absent dataset into an `HrException`.
 */
#include "travexor/traffic/openlr/config/openlr_workspace.h"

#include <filesystem>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "platform/store/catalog.h"

namespace kovu::openlr {

Ref<Workspace> OpenWorkspaceFromPath(std::wstring_view path) {
  // The extension keeps its dot, so "roads.LMS" gives ".LMS" and matches ".lms" below.
  const std::wstring extension = PathText(ToPath(path).extension());
  if (EqualsNoCase(extension, L".lms") || EqualsNoCase(extension, L".loomstore")) return OpenWorkspace(path);
  if (EqualsNoCase(extension, L".kxc")) NotAvailable(L"workspaces of the kind .kxc");
  throw HrException(E_NOTIMPL, L"No workspace opens a path with the extension \"" + extension + L"\".");
}

Ref<NetworkDataset> OpenDatasetByName(Workspace& workspace, std::wstring_view name) {
  Ref<NetworkDataset> network = OpenNetworkDataset(workspace, name);
  // Callers can use the result without a null check, because an absent dataset ends here.
  if (!network) throw HrException(E_UNEXPECTED, L"The workspace holds no network dataset " + std::wstring(name) + L".");
  return network;
}

}  // namespace kovu::openlr
