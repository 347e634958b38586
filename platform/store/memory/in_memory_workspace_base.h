#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/store/memory/in_memory_class_base.h"
#include "platform/store/workspace.h"

namespace kovu {

class TemporaryFolder;

/// A workspace in memory. Mix it into an object, supply NewTable, and call SaveWorkspace and LoadWorkspace from
/// IPersistStream. Its path is unique and opens it, from any thread, as long as it is held and not deleted.
class InMemoryWorkspaceBase : public Workspace {
 public:
  /// Null if no living workspace has this path.
  static Ref<Workspace> FindByPath(std::wstring_view path);

  void SetName(std::wstring name) { name_ = std::move(name); }
  /// Replaces the unique path by one that people can write.
  void SetPath(std::wstring path);

  /// Whether it or one of its tables changed since it was loaded or ClearChanged was called.
  bool IsChanged() const;
  void ClearChanged();

  /// In a session that was started with undo and redo, between operations. They throw if there is nothing to do.
  virtual void UndoEditOperation();
  virtual void RedoEditOperation();

  WorkspaceKind Kind() const final { return WorkspaceKind::kMemory; }
  std::wstring Path() const final { return path_; }
  std::wstring Name() const final { return name_; }
  /// Lets go of the tables; those that someone holds live on without a workspace.
  void Delete() override;
  Ref<Table> FindTable(std::wstring_view name) final;
  std::optional<DatasetRecord> FindRecord(std::wstring_view name) final;
  void StartEditing(bool with_undo_redo = false) override;
  void StopEditing(bool save) override;
  void StopEditOperation() override;

 protected:
  InMemoryWorkspaceBase();
  ~InMemoryWorkspaceBase() override;

  /// An empty table object, which has IPersistStream if the workspace is to be saved.
  virtual Ref<InMemoryClassBase> NewTable() = 0;

  void SaveWorkspace(ObjectStream& stream) const;
  void LoadWorkspace(ObjectStream& stream);

 private:
  struct Group {
    std::wstring name;
    Ref<SpatialReference> spatial_reference;
  };
  struct Catalog {
    std::vector<Group> feature_datasets;
    std::vector<Ref<InMemoryClassBase>> tables;
    std::vector<DatasetRecord> records;
    int32_t last_class_id = 0;
    int32_t last_record_id = 0;
  };
  struct State {
    Catalog catalog;
    std::vector<InMemoryClassBase::Snapshot> contents;
  };

  std::vector<CatalogEntry> ListDatasets() final;
  Ref<Table> AddTable(TableSchema schema) final;
  void AddFeatureDataset(std::wstring_view name, const SpatialReference* spatial_reference) final;
  Ref<SpatialReference> FeatureDatasetReference(std::wstring_view name) final;
  int32_t WriteRecord(const DatasetRecord& record) final;
  void Remove(const CatalogEntry& entry) final;
  std::filesystem::path SideFilePrefix() final;
  void PushSavepoint() final;
  void PopSavepoint(bool keep) final;

  State Capture() const;
  void Restore(const State& state);
  void ReplaceCatalog(Catalog catalog);
  void Step(std::vector<State>& from, std::vector<State>& to);
  void Unlist();

  std::wstring path_;
  std::wstring name_;
  Catalog catalog_;
  bool changed_ = false;
  std::vector<State> savepoints_;
  bool with_undo_redo_ = false;
  std::vector<State> undo_;
  std::vector<State> redo_;
  std::unique_ptr<TemporaryFolder> side_files_;
};

/// Makes in-memory workspaces of one class. Mix it into an object.
class InMemoryWorkspaceFactoryBase : public virtual IUnknown {
 public:
  /// The name of a new workspace, which keeps it alive and opens it. Equal names make different workspaces.
  Ref<WorkspaceName> Create(std::wstring_view name);

 protected:
  virtual Ref<InMemoryWorkspaceBase> NewWorkspace() = 0;
};

}  // namespace kovu
