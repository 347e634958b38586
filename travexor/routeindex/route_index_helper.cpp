#include "travexor/routeindex/route_index_helper.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/network/network_description.h"
#include "platform/network/route_index/location.h"
#include "platform/store/names.h"
#include "platform/store/workspace.h"
#include "travexor/routeindex/travel_mode_file.h"
#include "travexor/routeindex/travel_mode_match.h"

namespace kovu {

namespace {

/// The workspace of a network dataset or of a dataset name. E_UNEXPECTED when the object is neither or has none.
Ref<Workspace> WorkspaceOf(IUnknown* dataset) {
  Ref<Workspace> workspace;
  if (const Ref<Dataset> opened = As<Dataset>(dataset)) {
    workspace = opened->GetWorkspace();
  } else if (const Ref<DatasetName> name = As<DatasetName>(dataset)) {
    if (const Ref<WorkspaceName>& workspace_name = name->GetWorkspaceName()) workspace = workspace_name->Open();
  }
  if (!workspace) throw HrException(E_UNEXPECTED);
  return workspace;
}

/// The index folder of a network, or nothing when the network or its workspace is of a kind that the build indexes
/// in no place of its own: only networks in a file database have one.
std::optional<std::filesystem::path> GetHelperIndexFolder(const NetworkDescription& network, IUnknown* dataset) {
  if (network.network_type != NetworkType::kDatabase) return std::nullopt;
  const Ref<Workspace> workspace = WorkspaceOf(dataset);
  if (workspace->FactoryClassId() != CLSID_FileDatabaseFactory) return std::nullopt;
  const std::wstring path = workspace->Path();
  if (path.empty()) throw HrException(E_UNEXPECTED);
  // A file database is a folder, "city.lms", but no folder workspace: its index folder is "city.rix".
  return ToPath(RouteIndexFolderText(path, WorkspaceKind::kFileDatabase, network.name));
}

std::filesystem::path GetHelperTravelModeFilePath(const std::filesystem::path& folder, std::wstring_view network) {
  return RouteIndexFile(folder / ToPath(network), ".tix");
}

/// Nothing when the file cannot be read, whatever the reason.
std::optional<RouteIndex::IndexedTravelModes> ReadTravelModes(const std::filesystem::path& file) {
  try {
    RouteIndex::IndexedTravelModes modes;
    RouteIndex::OpenRouteIndex(modes, file);
    return modes;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

HRESULT RouteIndexHelper::GetIndexedTravelModeNames(NetworkDescription* network, IUnknown* dataset,
                                                    Ref<StringArray>* names, bool* has_index) {
  if (names) *names = nullptr;
  if (has_index) *has_index = false;
  if (!names || !has_index) return E_POINTER;
  if (!network || !dataset) return E_INVALIDARG;
  return Guard([&]() -> HRESULT {
    const std::optional<std::filesystem::path> folder = GetHelperIndexFolder(*network, dataset);
    if (!folder) return S_FALSE;
    const std::filesystem::path file = GetHelperTravelModeFilePath(*folder, network->name);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return S_OK;
    const std::optional<RouteIndex::IndexedTravelModes> indexed = ReadTravelModes(file);
    if (!indexed) return S_OK;
    *has_index = true;
    // In the order in which the network's modes first find them.
    std::vector<std::wstring> found;
    for (const TravelModeSettings& mode : network->travel_modes) {
      for (std::wstring& name : RouteIndex::FindCompatibleIndexedTravelModes(indexed->modes, mode))
        if (std::ranges::find(found, name) == found.end()) found.push_back(std::move(name));
    }
    *names = Make<StringArray>(std::move(found));
    return S_OK;
  });
}

}  // namespace kovu
