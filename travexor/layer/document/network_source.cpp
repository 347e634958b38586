/*
 * Opens a network by its dataset name without letting a failure out, and turns the workspace path
 * of such a name from full to relative and back. Both conversions run through one template that
 * settles the unchanged cases and the document's folder, and differ just in the path arithmetic
 * handed to it.
 */
#include "travexor/layer/document/network_source.h"

#include "platform/com/calls.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;

template <class Convert>
Ref<DatasetName> WithConvertedPath(DatasetName* name, std::wstring_view document, Convert convert) {
  if (!name || !name->GetWorkspaceName() || document.empty()) return name;
  const std::wstring& workspace = name->GetWorkspaceName()->Path();
  if (SplitCatalogPath(workspace).kind == WorkspaceKind::kMemory) return name;

  // With links resolved, as the workspace's path is, so that the path is kept relative to where the document lies.
  std::error_code ignored;
  fs::path base = absolute(ToPath(document));
  if (fs::path resolved = fs::weakly_canonical(base, ignored); !ignored) base = std::move(resolved);
  // A document that is a file, or does not exist, counts from its parent folder.
  const fs::path converted = convert(ToPath(workspace), is_directory(base, ignored) ? base : base.parent_path());
  // lexically_relative gives an empty path when there is no way from one to the other, as between
  // two drives; the name then keeps its full path.
  if (converted.empty()) return name;
  return Make<DatasetName>(Make<WorkspaceName>(PathText(converted)), name->Entry(), name->Category());
}

}  // namespace

Ref<NetworkDataset> TryOpenNetwork(const DatasetName* name) {
  const PreserveErrorInfo preserve;
  Ref<NetworkDataset> network;
  if (name) Guard([&] { network = As<NetworkDataset>(name->Open()); });
  return network;
}

Ref<DatasetName> WithRelativePath(DatasetName* name, std::wstring_view document) {
  return WithConvertedPath(name, document, [](const fs::path& path, const fs::path& folder) {
    // From the folder C:\maps, C:\data\city becomes ..\data\city.
    return path.lexically_relative(folder.lexically_normal());
  });
}

Ref<DatasetName> WithFullPath(DatasetName* name, std::wstring_view document) {
  // Joining with an absolute path gives that path, so a name that was stored in full comes through
  // with the same place.
  return WithConvertedPath(
      name, document, [](const fs::path& path, const fs::path& folder) { return (folder / path).lexically_normal(); });
}

}  // namespace kovu
