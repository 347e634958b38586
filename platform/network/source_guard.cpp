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

namespace {

/// Only the classes of analysis layers carry a marker. A table that cannot be opened is none.
bool IsAnalysisClass(Workspace& workspace, std::wstring_view table) {
  try {
    const Ref<Table> found = workspace.FindTable(table);
    return found && !found->Marker().IsNull();
  } catch (const HrException&) {
    return false;
  }
}

}  // namespace

void RequireNoAnalysisClass(Workspace& workspace, const CatalogEntry& taken) {
  if (IsAnalysisClass(workspace, taken.name)) {
    throw HrException(store_error::kAlreadyExists,
                      Format(L"\"{}\" is a class of an analysis layer, which no output replaces. Give the output "
                             L"another name or place.",
                             taken.name));
  }
  // Beside its classes a layer keeps tables named after their feature dataset, such as its directions.
  if (taken.feature_dataset.empty() || !taken.name.starts_with(taken.feature_dataset + L"_")) return;
  for (const CatalogEntry& entry : workspace.Datasets()) {
    if (entry.feature_dataset != taken.feature_dataset || !entry.IsTable()) continue;
    if (!IsAnalysisClass(workspace, entry.name)) continue;
    throw HrException(store_error::kAlreadyExists,
                      Format(L"\"{}\" is a table of the analysis layer of \"{}\", which no output replaces. Give the "
                             L"output another name or place.",
                             taken.name, taken.feature_dataset));
  }
}

void RequireReplaceableTable(Workspace& workspace, const CatalogEntry& taken, std::wstring_view path) {
  if (!taken.IsTable()) {
    throw HrException(store_error::kAlreadyExists,
                      Format(L"\"{}\" names \"{}\", which is no table and which no output replaces. Give the output "
                             L"another name or place.",
                             path, taken.name));
  }
  // The replacement itself would fail on it, after the outputs had been solved for.
  try {
    workspace.FindTable(taken.name);
  } catch (const HrException& unreadable) {
    throw HrException(unreadable.Code(), Format(L"\"{}\" exists already, and no output replaces it while it cannot be "
                                                L"opened. {}",
                                                path, unreadable.GetErrorDescription()));
  }
  RequireNoNetworkSource(workspace, taken.name);
  RequireNoAnalysisClass(workspace, taken);
}

}  // namespace kovu
