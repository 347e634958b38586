#include "travexor/context/output_place.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/network/output_table.h"
#include "platform/store/catalog.h"
#include "platform/store/name_rules.h"
#include "travexor/base/messages.h"

namespace kovu {
namespace {

/// The workspace of an output, where there is one. A folder named as a database is none, and is not opened as one.
std::optional<CatalogItem> FindOutputWorkspace(const CatalogPathParts& parts) {
  std::error_code unseen;
  if (parts.kind == WorkspaceKind::kMobileDatabase && std::filesystem::is_directory(ToPath(parts.workspace), unseen)) {
    return std::nullopt;
  }
  return FindCatalogItem(parts.workspace);
}

/// Whether what `parts` names lies in a place that is there to hold it: the workspace, and in it the feature dataset
/// where the path names one.
bool ParentIsThere(const CatalogPathParts& parts) {
  const std::optional<CatalogItem> place = FindOutputWorkspace(parts);
  // A dataset, as a shapefile taken for a folder, holds none.
  if (!place || !place->workspace || place->dataset) return false;
  return parts.feature_dataset.empty() ||
         place->workspace->Contains(parts.feature_dataset, DatasetType::kFeatureDataset);
}

}  // namespace

void RequireOutputPlace(std::wstring_view path) {
  const CatalogPathParts parts = SplitOutputPath(path);
  // A GeoPackage that is not there yet is made, in a folder that is there; a feature dataset is never made for an
  // output.
  std::error_code unseen;
  const bool made_on_demand = parts.kind == WorkspaceKind::kMobileDatabase && parts.feature_dataset.empty() &&
                              EndsWithNoCase(parts.workspace, L".gpkg") &&
                              std::filesystem::is_directory(ToPath(parts.workspace).parent_path(), unseen) &&
                              !std::filesystem::is_directory(ToPath(parts.workspace), unseen);
  if (!made_on_demand && !ParentIsThere(parts)) {
    const std::wstring parent =
        parts.feature_dataset.empty() ? parts.workspace : JoinCatalogPath(parts.workspace, parts.feature_dataset);
    // A path that ends as a folder does, as "results/", is the folder itself, never a table named after it.
    if (parts.kind == WorkspaceKind::kFolder && parts.name.empty()) {
      throw HrException(E_FAIL, Format(L"{}: \"{}\" names a folder, and no folder of that name is there.",
                                       Message::InvalidOutputWorkspace(parent), path));
    }
    throw HrException(E_FAIL, Message::InvalidOutputWorkspace(parent));
  }
  // A folder's table is named without the extension of a shapefile or a dBASE table; another, as that of "x.txt",
  // stays in the name that the table would be written under.
  std::wstring name(parts.name);
  if (parts.kind == WorkspaceKind::kFolder && (EndsWithNoCase(name, L".shp") || EndsWithNoCase(name, L".dbf"))) {
    name.resize(name.size() - 4);
  }
  // A database's path alone names no table: it says where the name goes.
  const bool is_database = parts.kind == WorkspaceKind::kMobileDatabase || parts.kind == WorkspaceKind::kFileDatabase;
  if (name.empty() && is_database && parts.feature_dataset.empty()) {
    const std::wstring file = ToPath(parts.workspace).filename().wstring();
    throw HrException(E_FAIL, Format(L"{}: name the table after the database, as \"{}/Routes\".",
                                     Message::InvalidOutputDatasetName(L""), file));
  }
  // A folder that is there names no table either, nor does a workspace in memory: each is said of the path as it was
  // given.
  if (parts.name.empty() && (parts.kind == WorkspaceKind::kFolder || parts.kind == WorkspaceKind::kMemory)) {
    std::wstring place(path);
    while (place.size() > 1 && (place.back() == L'/' || place.back() == L'\\')) place.pop_back();
    const std::wstring_view kind = parts.kind == WorkspaceKind::kFolder ? L"a folder" : L"a workspace in memory";
    throw HrException(E_FAIL, Format(L"{}: \"{}\" is {}, which names no table: name one in it, as \"{}/Routes\".",
                                     Message::InvalidOutputDatasetName(L""), place, kind,
                                     place == L"/" || place == L"\\" ? L"" : place));
  }
  if (name.empty() || !IsValidTableName(name)) throw HrException(E_FAIL, Message::InvalidOutputDatasetName(parts.name));
}

std::vector<Field> OutputFieldsAt(std::wstring_view path, std::vector<Field> fields) {
  const std::optional<CatalogItem> place = FindOutputWorkspace(SplitOutputPath(path));
  return FieldsForWorkspace(std::move(fields), place ? place->workspace.get() : nullptr);
}

}  // namespace kovu
