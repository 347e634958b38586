#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/store/geopackage/sqlite.h"
#include "platform/store/geopackage/table_layout.h"
#include "platform/store/open_workspaces.h"
#include "platform/store/workspace.h"

namespace kovu::geopackage {

class DatabaseTable;

/// The calls by which a new database's file is moved into place, where they are the file system's to refuse.
struct PlacingCalls {
  int (*rename_no_replace)(const char* from, const char* to);
  int (*link)(const char* from, const char* to);
};

/// A workspace in a GeoPackage, on one connection.
///
/// The first write begins a transaction and Commit ends it. The triggers that keep spatial indexes, row counts and
/// change counts are there for other programs: here they are switched off and the tables do that work, once for each
/// transaction. Only in a database with triggers of its own are they all left on.
class Database final : public Object, public Workspace {
 public:
  static std::filesystem::path FileOf(const std::filesystem::path& workspace, WorkspaceKind kind);
  static Ref<Database> Open(const std::filesystem::path& path, WorkspaceKind kind);
  /// The folder of a file database may be there, empty. Nothing is left behind on failure, nor where the process is
  /// killed, but for a draft beside `path`.
  static Ref<Database> CreateNew(const std::filesystem::path& path, WorkspaceKind kind);
  /// Tests put in calls that fail as on file systems that lack them.
  static PlacingCalls placing_calls;

  Database(const std::filesystem::path& path, WorkspaceKind kind, sqlite::Connection::Mode mode);

  WorkspaceKind Kind() const override { return kind_; }
  std::wstring Path() const override;
  void Delete() override;
  Ref<Table> FindTable(std::wstring_view name) override;
  std::optional<DatasetRecord> FindRecord(std::wstring_view name) override;
  std::optional<std::wstring> FindDocument(std::wstring_view name) override;
  std::optional<StoredDocument> FindStoredDocument(std::wstring_view name) override;
  void SetLockTimeout(std::chrono::milliseconds timeout) override { db_.SetLockTimeout(timeout); }

 private:
  friend class DatabaseTable;

  std::vector<CatalogEntry> ListDatasets() override;
  Ref<Table> AddTable(TableSchema schema) override;
  void AddFeatureDataset(std::wstring_view name, const SpatialReference* spatial_reference) override;
  Ref<SpatialReference> FeatureDatasetReference(std::wstring_view name) override;
  int32_t WriteRecord(const DatasetRecord& record) override;
  void Remove(const CatalogEntry& entry) override;
  void WriteDocument(std::wstring_view name, std::string_view content, bool is_text) override;
  void RemoveDocument(std::wstring_view name) override;
  std::filesystem::path SideFilePrefix() override;
  void PushSavepoint() override;
  void PopSavepoint(bool keep) override;
  void Commit() override;
  void LockForWriting() override;
  void HoldSnapshot(bool hold) override;

  /// The connection, with the extension tables in place and no reader in the way of a change to the schema.
  sqlite::Connection& ForSchemaChange();
  /// The connection, seeing what others have committed unless a snapshot is held.
  sqlite::Connection& Newest();
  /// What ReadLayout found in the rows of columns; null while this connection writes, as the rows may change then.
  ColumnScans* Scans();
  void ChooseTriggers();
  void FlushTables();
  void ReloadTables();
  void RollBack();
  void EndTransaction();
  [[noreturn]] void ThrowRolledBack() const;

  const std::filesystem::path path_;
  const WorkspaceKind kind_;
  sqlite::Connection db_;
  std::optional<sqlite::ResumableStatement> snapshot_;
  std::vector<DatabaseTable*> tables_;
  bool writing_ = false;
  bool triggers_on_ = true;
  int64_t triggers_chosen_at_ = -1;
  int64_t tables_loaded_at_ = -1;
  /// Kept while the file is as it was at this data_version, which SQLite moves on at every other connection's commit.
  /// This connection's own writes clear them.
  ColumnScans scans_;
  int64_t scans_at_ = -1;
  int savepoints_ = 0;
  /// Why a table that was released could not finish its writes.
  std::exception_ptr spoiled_;
  std::optional<OpenWorkspaceEntry> entry_;
};

/// A query that has a row in any database, to hold a read transaction open with.
constexpr const char* kAnyRow = "SELECT 1 FROM sqlite_master";

}  // namespace kovu::geopackage
