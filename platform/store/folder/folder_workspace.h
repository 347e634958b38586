#pragma once

#include <filesystem>
#include <map>
#include <vector>

#include "platform/store/memory/in_memory_class_base.h"
#include "platform/store/open_workspaces.h"
#include "platform/store/workspace.h"

namespace kovu::folder {

class FolderTable;

/// A folder of shapefiles and dBASE tables, and of CSV and GeoJSON files that are only read (see text_tables.h). A
/// table's name is its file's, and a shapefile's or dBASE table's may be given without the extension.
///
/// A table is read into memory when it is opened, and a commit writes all of it again, so group writes in an edit
/// session or a batch. IDs are record numbers, counted from 0 when the file is read. There is no locking.
class FolderWorkspace final : public Object, public Workspace {
 public:
  explicit FolderWorkspace(std::filesystem::path folder);

  WorkspaceKind Kind() const override { return WorkspaceKind::kFolder; }
  std::wstring Path() const override;
  void Delete() override;
  Ref<Table> FindTable(std::wstring_view name) override;
  std::optional<DatasetRecord> FindRecord(std::wstring_view) override { return std::nullopt; }

 private:
  friend class FolderTable;

  /// A file that the next commit writes, or deletes if there is no table.
  struct Change {
    Ref<FolderTable> table;
    /// In a savepoint, the table as it was then.
    InMemoryClassBase::Snapshot saved;
  };
  using Changes = std::map<std::wstring, Change>;

  std::vector<CatalogEntry> ListDatasets() override;
  bool IsNamed(const CatalogEntry& entry, std::wstring_view name) const override;
  Ref<Table> AddTable(TableSchema schema) override;
  void AddFeatureDataset(std::wstring_view, const SpatialReference*) override { ThrowTablesOnly(); }
  Ref<SpatialReference> FeatureDatasetReference(std::wstring_view) override { return nullptr; }
  int32_t WriteRecord(const DatasetRecord&) override { ThrowTablesOnly(); }
  void Remove(const CatalogEntry& entry) override;
  std::filesystem::path SideFilePrefix() override { return folder_ / ""; }
  void PushSavepoint() override;
  void PopSavepoint(bool keep) override;
  void Commit() override;

  void NoteChange(FolderTable& table);
  void GoBackTo(Changes earlier);
  [[noreturn]] void ThrowTablesOnly() const;
  [[noreturn]] void ThrowReadOnly(std::wstring_view name) const;

  const std::filesystem::path folder_;
  std::vector<FolderTable*> tables_;
  Changes changes_;
  std::vector<Changes> savepoints_;
  OpenWorkspaceEntry entry_;
};

}  // namespace kovu::folder
