#include "platform/network/output_table.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/com/calls.h"
#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/network/source_guard.h"
#include "platform/store/catalog.h"
#include "platform/store/edit_scope.h"
#include "platform/store/errors.h"
#include "platform/store/workspace.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;

/// A table of a folder without the .shp or .dbf of its files: "Stops.dbf" and "Stops.shp" both name "Stops", and
/// "Stops.2024" is a name of its own.
std::wstring FolderTableStem(std::wstring_view name) {
  const fs::path file = ToPath(name);
  const std::wstring extension = ToLower(PathText(file.extension()));
  return extension == L".shp" || extension == L".dbf" ? PathText(file.stem()) : std::wstring(name);
}

/// Throws for what an output may not replace; says whether a table is there to replace.
bool RequireReplaceable(std::wstring_view path, const CatalogPathParts& parts) {
  const std::optional<CatalogItem> item = FindCatalogItem(parts.workspace);
  if (!item || !item->workspace) return false;
  Workspace& workspace = *item->workspace;
  if (!parts.feature_dataset.empty() && !workspace.Contains(parts.feature_dataset, DatasetType::kFeatureDataset) &&
      workspace.Contains(parts.feature_dataset)) {
    throw HrException(store_error::kDatasetNotFound,
                      Format(L"\"{}\" in \"{}\" is no feature dataset, so \"{}\" cannot be written into it.",
                             parts.feature_dataset, workspace.Path(), path));
  }
  const std::optional<CatalogEntry> taken =
      workspace.Find(parts.kind == WorkspaceKind::kFolder ? FolderTableStem(parts.name) : parts.name);
  if (!taken) return false;
  if (!taken->IsTable()) {
    throw HrException(store_error::kAlreadyExists,
                      Format(L"\"{}\" names \"{}\", which is no table and which an export does not replace. Give the "
                             L"output another name or place.",
                             path, taken->name));
  }
  RequireNoNetworkSource(workspace, taken->name);
  return true;
}

/// The files that a table of a folder may be kept in, with its stem.
bool IsTableFile(const fs::path& file) {
  static const std::set<std::wstring> kExtensions{L".shp", L".shx", L".dbf", L".prj",
                                                  L".cpg", L".sbn", L".sbx", L".qix"};
  return kExtensions.contains(ToLower(PathText(file.extension())));
}

/// The file by which a draft folder is known for an export's own, rather than the user's.
constexpr char kDraftMark[] = ".export-draft";

/// What the mark of the draft folder open as `descriptor` says: the machine, and the folder's own device and file
/// number. A copy of the folder has another number, and a draft that another machine writes on a shared file system,
/// whose lock this one need not see, has another machine's name: neither is taken for a draft left here.
std::string DraftIdentity(int descriptor) {
  struct stat folder {};
  char host[256] = {};
  if (fstat(descriptor, &folder) != 0 || gethostname(host, sizeof host - 1) != 0) return {};
  return std::string(host) + '\n' + std::to_string(folder.st_dev) + '\n' + std::to_string(folder.st_ino) + '\n';
}

/// A draft folder that an export holds while it writes into it. The hold is a lock on the folder, which ends with the
/// process however it ends, so that a draft left by one that was killed can be told from one still being written.
class DraftHold {
 public:
  explicit DraftHold(const fs::path& draft) : descriptor_(open(draft.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (descriptor_ < 0 || flock(descriptor_, LOCK_EX | LOCK_NB) != 0) return;
    // Marked only once held, so that no other export takes it for one left behind meanwhile. Where no lock or no
    // identity can be had, the draft goes unmarked, and one that is left stays.
    const std::string identity = DraftIdentity(descriptor_);
    if (identity.empty()) return;
    const int mark = openat(descriptor_, kDraftMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (mark < 0) return;
    (void)!write(mark, identity.data(), identity.size());
    close(mark);
  }
  DraftHold(const DraftHold&) = delete;
  DraftHold& operator=(const DraftHold&) = delete;
  ~DraftHold() {
    if (descriptor_ >= 0) close(descriptor_);
  }

 private:
  int descriptor_;
};

/// Whether the draft folder open as `descriptor`, and held, is still the one at `draft` and bears the mark that an
/// export of this machine put into this very folder.
bool IsOwnLeftDraft(int descriptor, const fs::path& draft) {
  struct stat held {};
  struct stat named {};
  if (fstat(descriptor, &held) != 0 || lstat(draft.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
      held.st_ino != named.st_ino)
    return false;
  const int mark = openat(descriptor, kDraftMark, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (mark < 0) return false;
  std::string said(512, '\0');
  const ssize_t length = read(mark, said.data(), said.size());
  close(mark);
  const std::string identity = DraftIdentity(descriptor);
  return length > 0 && !identity.empty() && said.substr(0, static_cast<size_t>(length)) == identity;
}

/// Takes away a draft folder whose export ended before it could: a folder and no link, that no export holds, and that
/// bears the mark of an export of this machine into it. Answers whether the name is free.
bool ClearLeftDraft(const fs::path& draft) {
  std::error_code unseen;
  if (!fs::is_directory(fs::symlink_status(draft, unseen))) return false;
  const int descriptor = open(draft.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return false;
  // Looked at once held: another export may have taken away the folder that was opened, and made its own of the name.
  const bool left = flock(descriptor, LOCK_EX | LOCK_NB) == 0 && IsOwnLeftDraft(descriptor, draft);
  if (left) fs::remove_all(draft, unseen);
  close(descriptor);
  return left && !fs::exists(fs::symlink_status(draft, unseen));
}

/// The new files are made in a folder of their own beside the old ones, then renamed over them one by one. Files of the
/// old table that the new one lacks, such as the shapes of a shapefile that becomes a dBASE table, go after that.
void WriteFolderTable(const fs::path& folder, std::wstring_view name, TableDefinition definition,
                      const std::function<void(Table&)>& fill) {
  const std::wstring stem = FolderTableStem(name);
  // No extension, so that the folder is not taken for a table. A file or folder of that name is the user's, so the
  // draft takes the first free name after it; one that a killed export left is taken away first. A name that the
  // folder would not take whole is cut short.
  const fs::path named = folder / ToPath(L".draft-" + stem);
  const auto draft_named = [&named](int n) { return PathBeside(named, n == 1 ? "" : "-" + std::to_string(n)); };
  fs::path draft;
  int taken = 1;
  for (;; ++taken) {
    draft = draft_named(taken);
    if (fs::exists(fs::symlink_status(draft)) && !ClearLeftDraft(draft)) continue;
    // Another export of the table may have made the folder since it was looked for: that one is its draft.
    if (fs::create_directory(draft)) break;
  }
  const DraftHold hold(draft);
  // Several exports killed at once leave drafts under other numbers, which no later export might come to.
  std::vector<fs::path> others;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string other = entry.path().filename().string();
    const size_t dash = other.rfind('-');
    if (dash == std::string::npos || dash + 1 == other.size() || dash + 10 < other.size() ||
        !std::ranges::all_of(other.substr(dash + 1), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const int n = std::stoi(other.substr(dash + 1));
    if (n != taken && draft_named(n) == entry.path()) others.push_back(entry.path());
  }
  if (taken != 1 && fs::exists(fs::symlink_status(draft_named(1)))) others.push_back(draft_named(1));
  for (const fs::path& other : others) (void)ClearLeftDraft(other);
  std::error_code ignored;
  std::vector<fs::path> written;
  try {
    {
      const Ref<Table> table = CreateTable(PathText(draft / ToPath(name)), std::move(definition));
      fill(*table);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(draft)) {
      if (entry.path().filename() != kDraftMark) written.push_back(entry.path().filename());
    }
    // All before any, so that a refused file leaves the old table whole.
    for (const fs::path& file : written) RefuseToReplaceOtherThanFile(folder / file);
    for (const fs::path& file : written) fs::rename(draft / file, folder / file);
  } catch (...) {
    fs::remove_all(draft, ignored);
    throw;
  }
  fs::remove_all(draft, ignored);
  std::vector<fs::path> stale;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const fs::path file = entry.path().filename();
    if (EqualsNoCase(PathText(file.stem()), stem) && IsTableFile(file) &&
        std::ranges::find(written, file) == written.end())
      stale.push_back(entry.path());
  }
  for (const fs::path& file : stale) fs::remove(file, ignored);
}

/// Whether a new table goes into a workspace that is there, or into a GeoPackage that is made for it.
enum class NewTablePlace { kExistingWorkspace, kNewGeoPackage };

/// Fills a new table where no edit session can hold it: in a folder, or in the GeoPackage that it is the first table
/// of. A failure takes the table away again, with the GeoPackage made for it.
void FillNewTable(const Ref<Table>& table, NewTablePlace place, const std::function<void(Table&)>& fill) {
  try {
    fill(*table);
  } catch (...) {
    const PreserveErrorInfo cause;
    (void)Guard([&] {
      const Ref<Workspace> workspace = table->GetWorkspace();
      // The GeoPackage goes whole, which takes no room on a full disk where dropping the table would, unless another
      // process has made it since it was looked for, and written into it.
      const bool holds_only_the_table = std::ranges::all_of(
          workspace->Datasets(), [&](const CatalogEntry& entry) { return EqualsNoCase(entry.name, table->Name()); });
      if (place == NewTablePlace::kNewGeoPackage && holds_only_the_table) return workspace->Delete();
      table->Delete();
    });
    throw;
  }
}

/// Makes and fills the first table of a GeoPackage that was made for it. Both go into one transaction, so that no other
/// process sees the table before it is whole: one that replaced it meanwhile would get the rest of its rows. A failure,
/// the commit's too, takes the table away again, with the GeoPackage.
void WriteFirstTable(const Ref<Workspace>& made, std::wstring_view path, TableDefinition definition,
                     const std::function<void(Table&)>& fill) {
  const auto remove_if_empty = [&] {
    const PreserveErrorInfo cause;
    (void)Guard([&] {
      if (made->Datasets().empty()) made->Delete();
    });
  };
  WriteBatch one_transaction(made.get());
  Ref<Table> table;
  try {
    table = CreateTable(path, std::move(definition));
  } catch (...) {
    remove_if_empty();
    throw;
  }
  FillNewTable(table, NewTablePlace::kNewGeoPackage, fill);
  try {
    one_transaction.Finish();
  } catch (...) {
    remove_if_empty();
    throw;
  }
}

}  // namespace

CatalogPathParts SplitOutputPath(std::wstring_view path) {
  CatalogPathParts parts = SplitCatalogPath(path);
  // A folder that is there names no table: its name is not taken for one beside it. Nor is that of a folder that is
  // not there when the path says it is one, by a separator, "." or ".." at its end: it stays the workspace.
  const fs::path last = ToPath(path).filename();
  const bool said_to_be_folder = last.empty() || last == "." || last == "..";
  std::error_code unseen;
  if (parts.kind == WorkspaceKind::kFolder && parts.name.empty() && !said_to_be_folder &&
      !fs::is_directory(ToPath(parts.workspace), unseen)) {
    const fs::path bare = ToPath(parts.workspace);
    parts = {.workspace = PathText(bare.parent_path()), .name = PathText(bare.filename())};
  }
  return parts;
}

void WriteOutputTable(std::wstring_view path, TableDefinition definition, const std::function<void(Table&)>& fill) {
  const CatalogPathParts parts = SplitOutputPath(path);
  const bool replaces = RequireReplaceable(path, parts);
  if (parts.kind == WorkspaceKind::kFolder) {
    if (replaces) return WriteFolderTable(ToPath(parts.workspace), parts.name, std::move(definition), fill);
    return FillNewTable(CreateTable(path, std::move(definition)), NewTablePlace::kExistingWorkspace, fill);
  }
  if (!FindCatalogItem(parts.workspace)) {
    if (parts.kind != WorkspaceKind::kMobileDatabase || !EndsWithNoCase(parts.workspace, L".gpkg")) {
      // Only a GeoPackage is made for an output; CreateTable says why there is none.
      return FillNewTable(CreateTable(path, std::move(definition)), NewTablePlace::kNewGeoPackage, fill);
    }
    Ref<Workspace> made;
    try {
      made = CreateWorkspace(parts.workspace);
    } catch (const HrException& error) {
      // Another process has made the GeoPackage since it was looked for: the table goes into it as into any.
      if (error.Code() != store_error::kWorkspaceExists || !FindCatalogItem(parts.workspace)) throw;
    }
    if (made) return WriteFirstTable(made, path, std::move(definition), fill);
  }
  const Ref<Workspace> workspace = OpenWorkspace(parts.workspace);
  EditScope edit(workspace);
  // Looked for again now that no other writer can come between: another process may have made the table meanwhile.
  if (RequireReplaceable(path, parts)) workspace->DeleteDataset(parts.name);
  fill(*CreateTable(path, std::move(definition)));
  edit.Commit();
}

}  // namespace kovu
