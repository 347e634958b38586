/*
 * Derives a dataset's category, path, name object and deletion from its Entry and its workspace,
 * so an implementation has to supply only those two.
 */
#include "platform/store/dataset.h"

#include "platform/store/names.h"
#include "platform/store/workspace.h"

namespace kovu {

// Network datasets have their own text, while kAny falls to "Table" along with kTable.
std::wstring Dataset::Category() const {
  switch (Type()) {
    case DatasetType::kFeatureDataset:
      return L"Feature Dataset";
    case DatasetType::kFeatureClass:
      return L"Feature Class";
    case DatasetType::kNetworkDataset:
      return L"Network Dataset";
    default:
      return L"Table";
  }
}

std::wstring Dataset::CatalogPath() const { return FullName()->CatalogPath(); }

Ref<DatasetName> Dataset::FullName() const {
  const Ref<Workspace> workspace = GetWorkspace();
  return Make<DatasetName>(workspace ? workspace->FullName() : nullptr, Entry(), Category());
}

// Without a workspace this does nothing and reports nothing.
void Dataset::Delete() {
  if (const Ref<Workspace> workspace = GetWorkspace()) workspace->DeleteDataset(Name(), Type());
}

}  // namespace kovu
