#include "platform/network/source_guard.h"

#include "platform/network/network_dataset.h"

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

}  // namespace kovu
