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

/// The table, or null where it cannot be opened.
Ref<Table> TableOrNull(Workspace& workspace, std::wstring_view name) {
  try {
    return workspace.FindTable(name);
  } catch (const HrException&) {
    return nullptr;
  }
}

/// Only the classes of analysis layers carry a marker. A table that cannot be opened is none.
bool IsAnalysisClass(const Table* table) { return table && !table->Marker().IsNull(); }

/// RequireNoAnalysisClass for `taken`, which is `table` when opened, or null.
void RequireNoAnalysisClass(Workspace& workspace, const CatalogEntry& taken, const Table* table) {
  if (IsAnalysisClass(table)) {
    throw HrException(store_error::kAlreadyExists,
                      Format(L"\"{}\" is a class of an analysis layer, which no output replaces. Give the output "
                             L"another name or place.",
                             taken.name));
  }
  // Beside its classes a layer keeps tables named after their feature dataset, such as its directions.
  if (taken.feature_dataset.empty() || !taken.name.starts_with(taken.feature_dataset + L"_")) return;
  for (const CatalogEntry& entry : workspace.Datasets()) {
    if (entry.feature_dataset != taken.feature_dataset || !entry.IsTable()) continue;
    if (!IsAnalysisClass(TableOrNull(workspace, entry.name).get())) continue;
    throw HrException(store_error::kAlreadyExists,
                      Format(L"\"{}\" is a table of the analysis layer of \"{}\", which no output replaces. Give the "
                             L"output another name or place.",
                             taken.name, taken.feature_dataset));
  }
}

}  // namespace

void RequireNoAnalysisClass(Workspace& workspace, const CatalogEntry& taken) {
  RequireNoAnalysisClass(workspace, taken, TableOrNull(workspace, taken.name).get());
}

void RequireReplaceableTable(Workspace& workspace, const CatalogEntry& taken, std::wstring_view path) {
  if (!taken.IsTable()) {
    throw HrException(store_error::kAlreadyExists,
                      Format(L"\"{}\" names \"{}\", which is no table and which no output replaces. Give the output "
                             L"another name or place.",
                             path, taken.name));
  }
  // The replacement itself would fail on it, after the outputs had been solved for. Opened once, as the table of a
  // folder, a shapefile or a CSV file, is read whole.
  Ref<Table> table;
  try {
    table = workspace.FindTable(taken.name);
  } catch (const HrException& unreadable) {
    throw HrException(unreadable.Code(), Format(L"\"{}\" exists already, and no output replaces it while it cannot be "
                                                L"opened. {}",
                                                path, unreadable.GetErrorDescription()));
  }
  RequireNoNetworkSource(workspace, taken.name);
  RequireNoAnalysisClass(workspace, taken, table.get());
}

}  // namespace kovu
