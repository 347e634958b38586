#include "platform/store/geopackage/database.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/com/calls.h"
#include "platform/framework/files.h"
#include "platform/store/geopackage/contents.h"
#include "platform/store/geopackage/database_table.h"
#include "platform/store/geopackage/sql_functions.h"

namespace kovu::geopackage {
namespace {

namespace fs = std::filesystem;
using Mode = sqlite::Connection::Mode;

/// Side files begin with the file's name and this, as SQLite's own logs begin with its name and a hyphen.
constexpr std::string_view kSideFileMark = "-side.";

void RemoveFiles(const fs::path& path, WorkspaceKind kind, std::error_code& error) {
  fs::remove_all(path, error);
  if (error || kind == WorkspaceKind::kFileDatabase) return;
  const std::string name = path.filename();
  for (const fs::directory_entry& entry : fs::directory_iterator(path.parent_path(), error)) {
    const std::string other = entry.path().filename();
    const bool is_log = other == name + "-wal" || other == name + "-shm" || other == name + "-journal";
    if (is_log || other.starts_with(name + std::string(kSideFileMark))) fs::remove(entry, error);
  }
}

[[noreturn]] void CannotCreate(const fs::path& path, int error) {
  throw HrException(store_error::kStorage, Format(L"\"{}\" cannot be created: {}.", PathText(path),
                                                  FromUtf8(std::generic_category().message(error))));
}

/// For the move into place, which fails so where something is there.
[[noreturn]] void Fail(const fs::path& path, int error) {
  if (error == EEXIST || error == ENOTEMPTY || error == ENOTDIR)
    throw HrException(store_error::kWorkspaceExists, Format(L"\"{}\" already exists.", PathText(path)));
  CannotCreate(path, error);
}

void FlushToDisk(const fs::path& file, const fs::path& path) {
  const int written = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  const bool flushed = written >= 0 && fsync(written) == 0;
  const int error = errno;
  if (written >= 0) close(written);
  if (!flushed) CannotCreate(path, error);
}

bool CannotBeDoneHere(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM ||
         error == EMLINK;
}

int RenameNoReplace(const char* from, const char* to) {
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

/// A file takes its place by a move that does not replace, or else by a link, which fails where there is a file. Some
/// file systems (USB sticks, some network and user-space mounts) have neither: there a new empty file claims the place,
/// as only one process can make it, and the draft is moved over it. A file database's folder is moved, which takes the
/// place of an empty folder only.
void MoveIntoPlace(const fs::path& draft, const fs::path& path, WorkspaceKind kind) {
  if (kind == WorkspaceKind::kFileDatabase) {
    if (rename(draft.c_str(), path.c_str()) != 0) Fail(path, errno);
    return;
  }
  const PlacingCalls& calls = Database::placing_calls;
  if (calls.rename_no_replace(draft.c_str(), path.c_str()) == 0) return;
  if (!CannotBeDoneHere(errno)) Fail(path, errno);
  if (calls.link(draft.c_str(), path.c_str()) == 0) {
    unlink(draft.c_str());
    return;
  }
  if (!CannotBeDoneHere(errno)) Fail(path, errno);
  const int claimed = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (claimed < 0) Fail(path, errno);
  close(claimed);
  if (rename(draft.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(path.c_str());
    Fail(path, error);
  }
}

/// Whether SQLite takes the two for one name: it folds the case of the letters of ASCII alone.
bool SameInSqlite(std::wstring_view a, std::wstring_view b) {
  const auto folded = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
  return std::ranges::equal(a, b, {}, folded, folded);
}

/// A name beside `place` that no other draft of this process has.
fs::path NewDraftBeside(const fs::path& place) {
  static std::atomic<int> drafts = 0;
  return PathBeside(place, ".draft-" + std::to_string(getpid()) + "-" + std::to_string(++drafts));
}

/// Makes the draft's empty folder or file; errors name the database at `path`.
void MakeEmptyDraft(const fs::path& draft, const fs::path& path, WorkspaceKind kind) {
  std::error_code ignored;
  // Of a killed process that had this one's number. Why one stays is the cause to give: making its folder again
  // fails with no error.
  std::error_code removal;
  RemoveFiles(draft, kind, removal);
  if (removal && fs::exists(draft, ignored)) CannotCreate(path, removal.value());
  // The draft's place is beside the database's, so that a folder there is not, or is a file, says so in its own
  // words.
  if (kind == WorkspaceKind::kFileDatabase && !fs::create_directory(draft, ignored))
    CannotCreate(path, ignored.value());
  // SQLite makes a file that it cannot make read-write by opening it to read, and then tells why that failed. The
  // mode is the one SQLite gives the files it makes.
  if (kind != WorkspaceKind::kFileDatabase) {
    const int made = open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (made < 0) CannotCreate(path, errno);
    close(made);
  }
}

/// Programs look for the marks in the file itself, so they are set before there is a log. An empty file has nothing to
/// lose, so none of this waits for the disk until it is whole. The size of a page is fixed by the first write: a
/// layer's saved result of megabytes and a matrix of a million lines then take a quarter of the pages, log frames and
/// calls to write and copy them that 4 KiB pages would, for at most a page more of each table and index.
void WriteMarksAndCoreTables(const fs::path& draft, WorkspaceKind kind) {
  sqlite::Connection db(Database::FileOf(draft, kind), Mode::kCreate);
  RegisterSqlFunctions(db);
  db.RunScript("PRAGMA synchronous = OFF");
  db.SetPageSize(16384);
  db.RunScript("PRAGMA application_id = 0x47504B47; PRAGMA user_version = 10200");
  db.Run("BEGIN IMMEDIATE");
  CreateCoreTables(db);
  db.Run("COMMIT");
}

}  // namespace

PlacingCalls Database::placing_calls = {RenameNoReplace, link};

fs::path Database::FileOf(const fs::path& workspace, WorkspaceKind kind) {
  return kind == WorkspaceKind::kFileDatabase ? workspace / "data.gpkg" : workspace;
}

Database::Database(const fs::path& path, WorkspaceKind kind, Mode mode)
    : path_(path), kind_(kind), db_(FileOf(path, kind), mode) {
  RegisterSqlFunctions(db_);
  entry_.emplace(PathText(path), *this);
}

Ref<Database> Database::Open(const fs::path& path, WorkspaceKind kind) {
  // SQLite would tell of a pipe or a device only as a fault of the disk, or as no GeoPackage.
  const fs::path file = FileOf(path, kind);
  if (std::error_code unseen; fs::exists(file, unseen) && !fs::is_regular_file(file, unseen)) {
    throw HrException(store_error::kStorage, Format(L"\"{}\" cannot be read: it is no file.", PathText(file)));
  }
  auto database = Make<Database>(path, kind, Mode::kOpen);
  if (!database->db_.HasTable(L"gpkg_contents")) {
    throw HrException(store_error::kStorage, Format(L"\"{}\" is not a GeoPackage.", PathText(database->db_.file())));
  }
  // Someone else's file is left as it is until it is written.
  if (!EndsWithNoCase(database->Path(), L".gpkg")) database->db_.TryWriteAheadLog();
  return database;
}

Ref<Database> Database::CreateNew(const fs::path& path, WorkspaceKind kind) {
  // The database is made under a name of its own beside its place, and moved there once it holds its marks and core
  // tables, so that a process killed meanwhile leaves nothing there that is not a GeoPackage. The move is made or not
  // at all: a database that another process made since the caller looked is not this call's to fill, nor to remove.
  // A link to an empty folder stays a link: the database goes where it leads.
  std::error_code ignored;
  const fs::path linked =
      kind == WorkspaceKind::kFileDatabase && fs::is_symlink(path, ignored) ? fs::canonical(path, ignored) : fs::path();
  const fs::path& place = linked.empty() ? path : linked;
  const fs::path draft = NewDraftBeside(place);
  try {
    MakeEmptyDraft(draft, path, kind);
    WriteMarksAndCoreTables(draft, kind);
    FlushToDisk(FileOf(draft, kind), path);
    MoveIntoPlace(draft, place, kind);
  } catch (const HrException& failure) {
    RemoveFiles(draft, kind, ignored);
    // The draft is this call's own business: the user hears of the database.
    throw HrException(failure.Code(), ReplaceAll(failure.GetErrorDescription(), PathText(FileOf(draft, kind)),
                                                 PathText(FileOf(path, kind))));
  } catch (...) {
    RemoveFiles(draft, kind, ignored);
    throw;
  }
  return Open(path, kind);
}

std::wstring Database::Path() const { return PathText(path_); }

void Database::Delete() {
  if (IsBeingEdited()) StopEditing(false);
  if (!db_.IsReadOnly()) {
    LockForWriting();
    RollBack();
  }
  db_.KeepLogOnClose();
  std::error_code error;
  RemoveFiles(path_, kind_, error);
  if (error)
    throw HrException(store_error::kStorage,
                      Format(L"\"{}\" cannot be deleted: {}.", Path(), FromUtf8(error.message())));
  entry_.reset();
  for (DatabaseTable* table : tables_) table->Reload(nullptr);
}

fs::path Database::SideFilePrefix() {
  return kind_ == WorkspaceKind::kFileDatabase ? path_ / "" : fs::path(path_) += kSideFileMark;
}

sqlite::Connection& Database::Newest() {
  if (!snapshot_ && !writing_) db_.SuspendReaders();
  return db_;
}

ColumnScans* Database::Scans() {
  if (writing_) return nullptr;
  const int64_t version = db_.QueryInt("PRAGMA data_version");
  if (std::exchange(scans_at_, version) != version) scans_.clear();
  return &scans_;
}

sqlite::Connection& Database::ForSchemaChange() {
  LockForWriting();
  db_.SuspendReaders();
  AdoptTables(db_);
  return db_;
}

std::vector<CatalogEntry> Database::ListDatasets() {
  const SnapshotScope one_state(this);
  return ListContents(db_);
}

std::optional<DatasetRecord> Database::FindRecord(std::wstring_view name) {
  const SnapshotScope one_state(this);
  return ReadRecord(db_, name);
}

std::optional<std::wstring> Database::FindDocument(std::wstring_view name) {
  const SnapshotScope one_state(this);
  const std::optional<StoredDocument> document = ReadDocument(db_, name);
  if (!document) return std::nullopt;
  if (!document->is_text) {
    throw HrException(store_error::kInvalidValue,
                      Format(L"The document \"{}\" of \"{}\" holds bytes, not a text.", name, Path()));
  }
  return FromUtf8(document->content);
}

std::optional<StoredDocument> Database::FindStoredDocument(std::wstring_view name) {
  const SnapshotScope one_state(this);
  return ReadDocument(db_, name);
}

Ref<Table> Database::FindTable(std::wstring_view name) {
  const SnapshotScope one_state(this);
  if (!writing_) {
    const int64_t version = db_.QueryInt("PRAGMA data_version");
    if (std::exchange(tables_loaded_at_, version) != version) ReloadTables();
  }
  // SQLite holds no two names that differ only in the case of letters of ASCII, so an open table named so is the one.
  for (DatabaseTable* table : tables_) {
    if (table->Exists() && SameInSqlite(table->Name(), name)) return table;
  }
  // SQLite tells apart names that differ only in the case of letters beyond ASCII, such as "Точки" and "ТОЧКИ": the
  // name as written is the one meant. Such a table is looked up alone, as a workspace may hold thousands, unless the
  // extension tables have yet to number it.
  if (const std::optional<CatalogEntry> listed = FindListedTable(db_, name)) return Make<DatabaseTable>(*this, *listed);
  const std::vector<CatalogEntry> entries = ListTables(db_);
  const auto written = std::ranges::find(entries, name, &CatalogEntry::name);
  if (written != entries.end()) return Make<DatabaseTable>(*this, *written);
  for (DatabaseTable* table : tables_) {
    if (table->Exists() && EqualsNoCase(table->Name(), name)) return table;
  }
  for (const CatalogEntry& entry : entries) {
    if (EqualsNoCase(entry.name, name)) return Make<DatabaseTable>(*this, entry);
  }
  return nullptr;
}

Ref<Table> Database::AddTable(TableSchema schema) {
  CreateLayout(ForSchemaChange(), schema);
  return OpenTable(schema.name);
}

void Database::AddFeatureDataset(std::wstring_view name, const SpatialReference* spatial_reference) {
  WriteFeatureDataset(ForSchemaChange(), name, spatial_reference);
}

Ref<SpatialReference> Database::FeatureDatasetReference(std::wstring_view name) {
  return ReadFeatureDatasetReference(db_, name);
}

int32_t Database::WriteRecord(const DatasetRecord& record) {
  return geopackage::WriteRecord(ForSchemaChange(), record);
}

void Database::WriteDocument(std::wstring_view name, std::string_view content, bool is_text) {
  geopackage::WriteDocument(ForSchemaChange(), name, content, is_text);
}

void Database::RemoveDocument(std::wstring_view name) { geopackage::DeleteDocument(ForSchemaChange(), name); }

void Database::Remove(const CatalogEntry& entry) {
  if (entry.type == DatasetType::kFeatureDataset) return DeleteFeatureDataset(ForSchemaChange(), entry.name);
  if (!entry.IsTable()) return DeleteRecord(ForSchemaChange(), entry.name);
  DropLayout(ForSchemaChange(), entry.name);
  for (DatabaseTable* table : tables_) {
    if (table->Name() == entry.name) table->Reload(nullptr);
  }
}

void Database::LockForWriting() {
  if (writing_ && db_.InTransaction()) return;
  // After some failures SQLite has rolled the whole transaction back.
  if (savepoints_ > 0) ThrowRolledBack();
  if (writing_) RollBack();
  db_.SuspendReaders();
  db_.TryWriteAheadLog();
  db_.Run("BEGIN IMMEDIATE");
  writing_ = true;
  scans_.clear();
  ChooseTriggers();
  // The tables may have been opened before the lock, and another process may have changed them since.
  const int64_t version = db_.QueryInt("PRAGMA data_version");
  if (std::exchange(tables_loaded_at_, version) != version) ReloadTables();
}

void Database::ChooseTriggers() {
  const int64_t version = db_.QueryInt("PRAGMA schema_version");
  if (std::exchange(triggers_chosen_at_, version) == version) return;
  triggers_on_ = db_.QueryInt(
      "SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND NOT (tbl_name GLOB 'gpkg_*' OR name GLOB 'rtree_*' OR "
      "name GLOB 'trigger_*_feature_count_*' OR name GLOB 'travexor_*')");
  db_.EnableTriggers(triggers_on_);
}

void Database::PushSavepoint() {
  LockForWriting();
  FlushTables();
  db_.Run("SAVEPOINT edit");
  ++savepoints_;
}

void Database::PopSavepoint(bool keep) {
  --savepoints_;
  if (!db_.InTransaction()) {
    RollBack();
    if (keep) ThrowRolledBack();
    return;
  }
  if (!keep) {
    db_.SuspendReaders();
    db_.Run("ROLLBACK TO edit");
    spoiled_ = nullptr;
    ReloadTables();
  }
  db_.Run("RELEASE edit");
}

void Database::Commit() {
  if (!writing_ || savepoints_ > 0) return;
  try {
    if (!db_.InTransaction()) ThrowRolledBack();
    FlushTables();
    db_.Run("COMMIT");
  } catch (...) {
    const PreserveErrorInfo cause;
    Guard([&] { RollBack(); });
    throw;
  }
  EndTransaction();
}

void Database::RollBack() {
  db_.SuspendReaders();
  if (db_.InTransaction()) db_.Run("ROLLBACK");
  spoiled_ = nullptr;
  triggers_chosen_at_ = -1;
  EndTransaction();
  ReloadTables();
}

void Database::EndTransaction() {
  writing_ = false;
  if (snapshot_ && !snapshot_->IsActive()) snapshot_->Step();
}

void Database::FlushTables() {
  if (spoiled_) std::rethrow_exception(spoiled_);
  for (DatabaseTable* table : tables_) table->Flush();
}

void Database::ReloadTables() {
  if (tables_.empty()) return;
  const std::vector<CatalogEntry> entries = ListTables(db_);
  for (DatabaseTable* table : tables_) {
    const auto entry = std::ranges::find(entries, table->Name(), &CatalogEntry::name);
    table->Reload(entry != entries.end() && entry->class_id == table->ClassId() ? &*entry : nullptr);
  }
}

void Database::HoldSnapshot(bool hold) {
  if (!hold) return snapshot_.reset();
  try {
    snapshot_.emplace(Newest(), kAnyRow).Step();
  } catch (...) {
    snapshot_.reset();
    throw;
  }
}

void Database::ThrowRolledBack() const {
  throw HrException(store_error::kStorage, Format(L"The changes to \"{}\" were undone after a failure.", Path()));
}

}  // namespace kovu::geopackage
