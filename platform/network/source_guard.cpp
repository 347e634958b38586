#include "platform/network/source_guard.h"

#include "platform/network/network_dataset.h"
#include "platform/store/table.h"

namespace kovu {

void RequireNoNetworkSource(Workspace& workspace, std::wstring_view table) {
  for (const CatalogEntry& entry : workspace.Datasets(DatasetType::kNetworkDataset)) {
    Ref<NetworkDataset> network;
    try {
      network = OpenNetworkDataset(workspace, entry.name);
    } catch (const HrException&) {
      continue;
    }
    if (!network->schema().FindSource(table)) continue;
    throw HrException(store_error::kAlreadyExists,
                      Format(L"\"{}\" is a source of the network \"{}\", which no output replaces. Give the output "
                             L"another name or place.",
                             table, entry.name));
  }
}

void RequireNoAnalysisClass(Workspace& workspace, std::wstring_view table) {
  Ref<Table> found;
  try {
    found = workspace.FindTable(table);
  } catch (const HrException&) {
    return;
  }
  // Only the classes of analysis layers carry a marker; their layer would be left without them.
  if (!found || found->Marker().IsNull()) return;
  throw HrException(store_error::kAlreadyExists,
                    Format(L"\"{}\" is a class of an analysis layer, which no output replaces. Give the output "
                           L"another name or place.",
                           table));
}

void RequireReplaceableTable(Workspace& workspace, const CatalogEntry& taken, std::wstring_view path) {
  if (!taken.IsTable()) {
    throw HrException(store_error::kAlreadyExists,
                      Format(L"\"{}\" names \"{}\", which is no table and which no output replaces. Give the output "
                             L"another name or place.",
                             path, taken.name));
  }
  RequireNoNetworkSource(workspace, taken.name);
  RequireNoAnalysisClass(workspace, taken.name);
}

}  // namespace kovu
