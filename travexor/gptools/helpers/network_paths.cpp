/*
 * Gets from a network's catalog path, read as workspace, feature dataset and network, to its
 * parts, to the open network or to a class beside it. Splitting and opening the network report
 * failure through RZResultT, while the functions that open tables throw HrException.
 */
#include "travexor/gptools/helpers/network_paths.h"

#include "platform/com/calls.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/table.h"
#include "travexor/base/qualified_names.h"
#include "travexor/gptools/helpers/result_messages.h"

namespace kovu {
namespace {

// Compared with the period and without regard to case, so a workspace named "City.GPKG" matches.
constexpr std::wstring_view kDatabaseExtensions[] = {L".lms", L".loomstore", L".gpkg", L".kxc"};
constexpr std::wstring_view kFeatureDatasetMark = L"FD=";

}  // namespace

RZResultT SplitNetworkCatalogPath(std::wstring_view catalog_path, NetworkPath& parts) {
  const std::filesystem::path network = ToPath(catalog_path);
  const std::filesystem::path feature_dataset = network.parent_path();
  const std::filesystem::path workspace = feature_dataset.parent_path();
  // A path of two levels such as "Transport\Streets_ND" leaves the workspace empty and ends here.
  if (!network.has_filename() || !feature_dataset.has_filename() || workspace.empty()) return E_UNEXPECTED;
  if (!workspace.has_extension()) return ToolFailure(gp::msg::kNetworkNotInDatabase);
  // "C:\data\city.gpkg\Transport\Streets_ND" gives "C:\data\city.gpkg", "Transport", "Streets_ND"
  // and ".gpkg". `parts` is written only on success.
  parts = {PathText(workspace), PathText(feature_dataset.filename()), PathText(network.filename()),
           PathText(workspace.extension())};
  return {};
}

RZResultT OpenWorkspaceFromPath(const NetworkDescription* description, Ref<NetworkDataset>& network) {
  if (!description) return E_UNEXPECTED;
  NetworkPath parts;
  if (RZResultT result = SplitNetworkCatalogPath(description->catalog_path, parts); Failed(result)) return result;

  const auto matches = [&](std::wstring_view extension) { return EqualsNoCase(extension, parts.extension); };
  // The extension is tested first, so nothing is opened in a workspace of another kind. Guard
  // makes a failed HRESULT of an exception, and both cases end in the same message.
  const bool opened = std::ranges::any_of(kDatabaseExtensions, matches) &&
                      Succeeded(Guard([&] { network = OpenNetworkDataset(description->catalog_path); }));
  return opened ? RZResultT() : ToolFailure(gp::msg::kCannotOpenNetwork, {description->catalog_path});
}

Ref<Table> OpenSiblingFeatureClass(const NetworkDescription& description, std::wstring_view class_name) {
  const std::filesystem::path parent = ToPath(description.catalog_path).parent_path();
  if (parent.empty()) throw HrException(E_UNEXPECTED);
  std::wstring container = PathText(parent.filename());
  // Everything up to and including the mark goes: "FD=Transport" becomes "Transport". A name
  // without the mark stays whole.
  if (const size_t mark = container.find(kFeatureDatasetMark); mark != std::wstring::npos) {
    container.erase(0, mark + kFeatureDatasetMark.size());
  }
  const std::wstring name =
      QualifyName(description.name, class_name) + (description.network_type == NetworkType::kShapefile ? L".shp" : L"");
  const std::wstring path = PathText(parent.parent_path() / ToPath(container) / ToPath(name));
  // Looked up before it is opened, so that a missing class is reported with its full path.
  if (!FindCatalogItem(path)) throw HrException(E_FAIL, Format(L"The feature class \"{}\" does not exist.", path));
  return OpenTable(path);
}

Ref<Table> OpenQualifiedClass(const Dataset& container, std::wstring_view class_name) {
  const Ref<Workspace> workspace = container.GetWorkspace();
  if (!workspace) throw HrException(E_UNEXPECTED);
  return workspace->OpenTable(QualifyName(container.Name(), class_name));
}

int32_t GetNetworkSchemaLevel(const Workspace& workspace) {
  return workspace.IsDatabase() ? kFourthSchemaGeneration : kCurrentDocumentVersion;
}

}  // namespace kovu
