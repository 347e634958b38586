#include "platform/store/catalog.h"

#include <mutex>

#include "platform/com/calls.h"
#include "platform/framework/files.h"
#include "platform/framework/in_place_file.h"
#include "platform/store/folder/folder_workspace.h"
#include "platform/store/folder/text_tables.h"
#include "platform/store/geopackage/database.h"
#include "platform/store/memory/plain_workspace.h"
#include "platform/store/open_workspaces.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;

constexpr std::wstring_view kSharedMemoryPath = L"in_memory";

bool HasExtension(const fs::path& path, std::wstring_view extension) {
  return EqualsNoCase(PathText(path.extension()), extension);
}

/// Whether a file that lies in a file database's folder, `inside` it and named `name`, is one that the database makes
/// there: the files of its networks' builds ("network-1-0a1b2c3d.graph"), what lies in the folders of their fast
/// traffic ("Streets_ND_FastTraffic"), and the traffic tables of a live traffic folder ("traffic/v1/traffic-….trf").
bool IsMadeByFileDatabase(std::wstring_view inside, std::wstring_view name) {
  const std::wstring_view top = inside.empty() ? name : inside.substr(0, inside.find_first_of(L"/\\"));
  if (EndsWithNoCase(top, L"_FastTraffic")) return true;
  if (inside.empty() && name.starts_with(L"network-")) {
    const std::wstring_view number = name.substr(std::wstring_view(L"network-").size());
    const size_t digits = number.find_first_not_of(L"0123456789");
    return digits > 0 && digits != number.npos && number[digits] == L'-';
  }
  const std::wstring_view folder = inside.substr(inside.find_last_of(L"/\\") + 1);
  return folder == L"v1" && name.starts_with(L"traffic-") && name.ends_with(L".trf");
}

std::optional<WorkspaceKind> DatabaseKind(const fs::path& path) {
  if (HasExtension(path, L".lms")) return WorkspaceKind::kFileDatabase;
  if (HasExtension(path, L".loomstore") || HasExtension(path, L".gpkg")) return WorkspaceKind::kMobileDatabase;
  if (HasExtension(path, L".kxc")) {
    throw HrException(E_NOTIMPL,
                      Format(L"\"{}\" is a connection to an enterprise database. Enterprise databases are not "
                             L"supported.",
                             PathText(path)));
  }
  return std::nullopt;
}

/// With links resolved, so that one workspace has one path.
std::wstring FullPath(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path.empty() ? "." : path);
  fs::path full = fs::weakly_canonical(absolute, error);
  if (error) full = absolute.lexically_normal();
  return PathText(full.has_filename() ? full : full.parent_path());
}

[[noreturn]] void ThrowNotFound(HRESULT code, std::wstring_view path, std::wstring_view kind) {
  throw HrException(code, Format(L"\"{}\" does not exist or is not {}.", path, kind));
}

/// The last step is the name, and whatever lies between it and the workspace is the feature dataset.
CatalogPathParts InWorkspace(WorkspaceKind kind, std::wstring workspace, std::span<const fs::path> steps) {
  fs::path inside;
  for (const fs::path& step : steps) inside /= step;
  return {kind, std::move(workspace), PathText(inside.parent_path()), PathText(inside.filename())};
}

Ref<Workspace> SharedMemory() {
  static std::mutex mutex;
  static auto* const kept = new Ref<InMemoryWorkspace>;
  const std::scoped_lock lock(mutex);
  if (!InMemoryWorkspace::FindByPath(kSharedMemoryPath)) {
    *kept = Make<InMemoryWorkspace>();
    (*kept)->SetName(std::wstring(kSharedMemoryPath));
    (*kept)->SetPath(std::wstring(kSharedMemoryPath));
  }
  return *kept;
}

Ref<Workspace> FindWorkspace(const CatalogPathParts& parts) {
  if (parts.kind == WorkspaceKind::kMemory) {
    return parts.workspace == kSharedMemoryPath ? SharedMemory() : InMemoryWorkspace::FindByPath(parts.workspace);
  }
  std::error_code unseen;
  const bool is_folder = parts.kind == WorkspaceKind::kFolder;
  const fs::path path = ToPath(parts.workspace);
  if (is_folder ? !fs::is_directory(path, unseen)
                : !fs::exists(geopackage::Database::FileOf(path, parts.kind), unseen)) {
    // A database in a folder that may not be looked into may well be there: the user hears why it is not seen.
    if (unseen == std::errc::permission_denied) {
      throw HrException(store_error::kStorage,
                        Format(L"\"{}\" cannot be reached: {}.", parts.workspace, FromUtf8(unseen.message())));
    }
    return nullptr;
  }
  if (Ref<Workspace> open = OpenWorkspaceEntry::Find(parts.workspace)) return open;
  if (is_folder) return Make<folder::FolderWorkspace>(path);
  return geopackage::Database::Open(path, parts.kind);
}

}  // namespace

CatalogPathParts SplitCatalogPath(std::wstring_view path) {
  // The options after the name of a text file in a folder are no steps of the path, though they may hold a "/". Only
  // a folder's text files take options: in a database or in memory, "a.csv?" begins a table's name like any other.
  if (const std::wstring_view file = folder::TextFileBeforeOptions(path); file.size() < path.size()) {
    if (CatalogPathParts parts = SplitCatalogPath(file); parts.kind == WorkspaceKind::kFolder && !parts.name.empty()) {
      parts.name += path.substr(file.size());
      return parts;
    }
  }
  std::vector<fs::path> steps;
  for (const fs::path& step : ToPath(path).lexically_normal()) {
    if (!step.empty()) steps.push_back(step);
  }
  if (steps.empty()) return {};

  const std::wstring first = ToLower(PathText(steps.front()));
  if (first == kSharedMemoryPath || first == L"memory" || first.starts_with(L"memory:")) {
    const std::wstring workspace = first == L"memory" ? std::wstring(kSharedMemoryPath) : first;
    return InWorkspace(WorkspaceKind::kMemory, workspace, std::span(steps).subspan(1));
  }
  // A path from the current folder needs it, which may have been removed under the process.
  if (std::error_code gone; !ToPath(path).is_absolute() && fs::current_path(gone).empty()) {
    throw HrException(E_FAIL, Format(L"The path \"{}\" cannot be used: the current folder cannot be found ({}).", path,
                                     FromUtf8(gone.message())));
  }
  fs::path prefix;
  for (size_t step = 0; step < steps.size(); ++step) {
    const std::optional<WorkspaceKind> kind = DatabaseKind(prefix /= steps[step]);
    if (!kind) continue;
    const bool names_own_file = kind == WorkspaceKind::kFileDatabase && step + 1 < steps.size() &&
                                prefix / steps[step + 1] == geopackage::Database::FileOf(prefix, *kind);
    // The last step is not resolved: its extension says what the workspace is, even if it is a link.
    return InWorkspace(*kind, PathText(ToPath(FullPath(prefix.parent_path())) / prefix.filename()),
                       std::span(steps).subspan(step + 1 + names_own_file));
  }
  const bool is_file_table = HasExtension(prefix, L".shp") || HasExtension(prefix, L".dbf") ||
                             folder::IsTextTableName(PathText(prefix.filename()));
  if (!is_file_table) return {.workspace = FullPath(prefix)};
  return {.workspace = FullPath(prefix.parent_path()), .name = PathText(prefix.filename())};
}

namespace {

/// What of a database a file is that no output replaces, and the database.
struct DatabaseFile {
  const wchar_t* what;
  std::wstring workspace;
};

/// Reads the file system only: it throws nothing, and leaves the thread's error info as it was, for it is asked too
/// where no error is reported, as before a log is appended to.
std::optional<DatabaseFile> FindDatabaseFile(const fs::path& path) {
  std::error_code unseen;
  if (!fs::exists(path, unseen)) return std::nullopt;
  // A link is written through to the file that it leads to.
  std::error_code unresolved;
  const fs::path resolved = fs::canonical(path, unresolved);
  std::wstring file = PathText(unresolved ? path : resolved);
  // The logs that SQLite keeps beside the file hold what is written to the database until it is in the file. Beside a
  // mobile database, its side files, as the graph files of its networks, begin with its file's name and "-side.";
  // in a side folder, as that of a live traffic folder, only what the database makes there is its own.
  const wchar_t* what = L"the file";
  for (const std::wstring_view log : {L"-wal", L"-shm", L"-journal"}) {
    if (!file.ends_with(log)) continue;
    file.resize(file.size() - log.size());
    what = L"a log";
    break;
  }
  if (const size_t side = file.rfind(L"-side."); side != std::wstring::npos) {
    const std::wstring_view beside = std::wstring_view(file).substr(side + std::wstring_view(L"-side.").size());
    const size_t folder_end = beside.find_last_of(L'/');
    const bool is_own =
        folder_end == beside.npos || IsMadeByFileDatabase(beside.substr(0, folder_end), beside.substr(folder_end + 1));
    if (const fs::path database = ToPath(file.substr(0, side));
        is_own && (HasExtension(database, L".gpkg") || HasExtension(database, L".loomstore"))) {
      file.resize(side);
      what = L"a file";
    }
  }
  CatalogPathParts parts;
  try {
    const PreserveErrorInfo unchanged;
    parts = SplitCatalogPath(file);
  } catch (const HrException&) {
    return std::nullopt;
  }
  const bool is_database = parts.kind == WorkspaceKind::kFileDatabase || parts.kind == WorkspaceKind::kMobileDatabase;
  if (!is_database) return std::nullopt;
  // In a file database's folder, only the files that the database makes beside its own are its; a file of the user's
  // own there is an output like any other.
  if (!parts.name.empty()) {
    if (parts.kind != WorkspaceKind::kFileDatabase || !IsMadeByFileDatabase(parts.feature_dataset, parts.name)) {
      return std::nullopt;
    }
    what = L"a file";
  }
  return DatabaseFile{.what = what, .workspace = std::move(parts.workspace)};
}

}  // namespace

void RefuseDatabaseFileAsOutput(std::wstring_view shown, const fs::path& path) {
  const std::optional<DatabaseFile> file = FindDatabaseFile(path);
  if (!file) return;
  throw HrException(E_FAIL, Format(L"\"{}\" is {} of the database \"{}\", which no output replaces. Give the output "
                                   L"another name or place.",
                                   shown, file->what, file->workspace));
}

bool IsFileOfDatabase(const fs::path& path) { return FindDatabaseFile(path).has_value(); }

bool ReadyToAppend(const fs::path& path) {
  return !IsFileOfDatabase(path) && SeparateFromOtherNamesKeepingItsLines(path);
}

std::wstring_view WithoutEndSeparators(std::wstring_view path) {
  const size_t end = path.find_last_not_of(L"/\\");
  return path.substr(0, end == std::wstring_view::npos ? 0 : end + 1);
}

std::wstring JoinCatalogPath(std::wstring_view location, std::wstring_view name) {
  return std::wstring(WithoutEndSeparators(location)) + L"/" + std::wstring(name);
}

std::optional<CatalogItem> FindCatalogItem(std::wstring_view path) {
  const CatalogPathParts parts = SplitCatalogPath(path);
  CatalogItem item{FindWorkspace(parts)};
  if (!item.workspace) return std::nullopt;
  if (parts.name.empty()) return item;
  item.dataset = item.workspace->Find(parts.name);
  if (!item.dataset) return std::nullopt;
  // The options of a text table are part of its name, for when it is opened.
  if (parts.kind == WorkspaceKind::kFolder && folder::IsTextTableName(parts.name)) {
    item.dataset = {folder::TextTableType(parts.name), parts.name};
  }
  if (!parts.feature_dataset.empty() && !EqualsNoCase(parts.feature_dataset, item.dataset->feature_dataset))
    return std::nullopt;
  return item;
}

Ref<IUnknown> OpenCatalogPath(std::wstring_view path) {
  const std::optional<CatalogItem> item = FindCatalogItem(path);
  if (!item) ThrowNotFound(store_error::kDatasetNotFound, path, L"a workspace or a dataset");
  if (!item->dataset) return item->workspace;
  return item->workspace->OpenDataset(item->dataset->name, item->dataset->type);
}

Ref<Dataset> OpenDataset(std::wstring_view path) {
  const std::optional<CatalogItem> item = FindCatalogItem(path);
  if (!item || !item->dataset) ThrowNotFound(store_error::kDatasetNotFound, path, L"a dataset");
  return item->workspace->OpenDataset(item->dataset->name, item->dataset->type);
}

Ref<Table> OpenTable(std::wstring_view path) {
  const std::optional<CatalogItem> item = FindCatalogItem(path);
  if (!item || !item->dataset || !item->dataset->IsTable())
    ThrowNotFound(store_error::kTableNotFound, path, L"a table");
  return item->workspace->OpenTable(item->dataset->name);
}

Ref<Workspace> OpenWorkspace(std::wstring_view path) {
  const CatalogPathParts parts = SplitCatalogPath(path);
  Ref<Workspace> workspace = parts.name.empty() ? FindWorkspace(parts) : nullptr;
  if (!workspace) ThrowNotFound(store_error::kWorkspaceNotFound, path, L"a workspace");
  return workspace;
}

Ref<Workspace> CreateWorkspace(std::wstring_view path) {
  const CatalogPathParts parts = SplitCatalogPath(path);
  if (!parts.name.empty() || parts.workspace.empty() || parts.kind == WorkspaceKind::kMemory) {
    throw HrException(store_error::kInvalidName, Format(L"\"{}\" is not the path of a database or a folder.", path));
  }
  const fs::path target = ToPath(parts.workspace);
  std::error_code error;
  // An empty folder named like a file database, as `mkdir city.lms` leaves it, becomes one.
  const bool made_folder =
      parts.kind == WorkspaceKind::kFileDatabase && fs::is_directory(target, error) && fs::is_empty(target, error);
  if (!made_folder && fs::exists(target, error))
    throw HrException(store_error::kWorkspaceExists, Format(L"\"{}\" already exists.", path));
  // A file database's folder comes whole with its database.
  if (parts.kind == WorkspaceKind::kFolder && !fs::create_directory(target, error)) {
    throw HrException(store_error::kStorage, Format(L"\"{}\" cannot be created: {}.", path, FromUtf8(error.message())));
  }
  if (parts.kind == WorkspaceKind::kFolder) return Make<folder::FolderWorkspace>(target);
  return geopackage::Database::CreateNew(target, parts.kind);
}

Ref<Workspace> CreateMemoryWorkspace(std::wstring_view name) {
  const auto workspace = Make<InMemoryWorkspace>();
  workspace->SetName(std::wstring(name));
  return workspace;
}

Ref<Table> CreateTable(std::wstring_view path, TableDefinition definition) {
  CatalogPathParts parts = SplitCatalogPath(path);
  if (parts.kind == WorkspaceKind::kFolder && parts.name.empty()) {
    const fs::path bare = ToPath(parts.workspace);
    parts = {.workspace = PathText(bare.parent_path()), .name = PathText(bare.filename())};
  }
  const bool make_file = parts.kind == WorkspaceKind::kMobileDatabase && !parts.name.empty() &&
                         EndsWithNoCase(parts.workspace, L".gpkg") && !FindWorkspace(parts);
  definition.name = parts.name;
  definition.feature_dataset = parts.feature_dataset;
  if (!make_file) return OpenWorkspace(parts.workspace)->CreateTable(std::move(definition));
  // The file goes again with a table that cannot be made, so that a failed export leaves no empty database behind.
  const Ref<Workspace> workspace = CreateWorkspace(parts.workspace);
  try {
    return workspace->CreateTable(std::move(definition));
  } catch (const HrException&) {
    (void)Guard([&] { workspace->Delete(); });
    throw;
  }
}

}  // namespace kovu
