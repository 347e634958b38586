#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/store/edit_scope.h"
#include "platform/store/feature_dataset.h"
#include "platform/store/table.h"

namespace kovu {

class WorkspaceName;

enum class WorkspaceKind {
  kMemory,
  /// "city.lms": a folder with the GeoPackage "data.gpkg".
  kFileDatabase,
  /// "city.loomstore" or "city.gpkg": one GeoPackage.
  kMobileDatabase,
  /// Shapefiles and dBASE tables.
  kFolder,
};

/// A document as the workspace keeps it: the UTF-8 of a text, or bytes put as they are.
struct StoredDocument {
  std::string content;
  bool is_text = true;
};

/// The class IDs by which the kinds of workspace are known.
inline constexpr Guid CLSID_FileDatabaseFactory{"{71FE75F0-EA0C-4406-873E-B7D53748AE7E}"};
inline constexpr Guid CLSID_MobileDatabaseFactory{"{DEB394DD-6F72-4C2C-AB4D-4C4E04CBBF9F}"};
inline constexpr Guid CLSID_ShapefileFactory{"{A06ADB96-D95C-11D1-AA81-00C04FA33A15}"};
inline constexpr Guid CLSID_InMemoryFactory{"{3D0C51B7-6A0E-4C57-9B0D-52E1C7A4F810}"};

/// A dataset that another layer defines, such as a network: the workspace keeps two texts for it and reads neither.
struct DatasetRecord {
  DatasetType type = DatasetType::kNetworkDataset;
  std::wstring name;
  std::wstring feature_dataset;
  std::wstring definition;
  std::wstring state;
  /// Given by the workspace, from 1, and kept when the record is replaced.
  int32_t id = 0;
};

/// A place that holds datasets. Names match without regard to case. See catalog.h for opening and creating one.
///
/// A workspace and all that it hands out serve one thread at a time. Another thread opens the path for itself, and
/// then reads what is committed, also while this one writes. In-memory tables may be read by many threads at once.
class Workspace : public virtual IUnknown {
 public:
  virtual WorkspaceKind Kind() const = 0;
  /// Absolute; for a workspace in memory "in_memory" or "memory:" and a unique name.
  virtual std::wstring Path() const = 0;
  /// The last part of the path, or the name that an in-memory workspace was given.
  virtual std::wstring Name() const;
  virtual Guid FactoryClassId() const;
  bool IsDatabase() const { return Kind() == WorkspaceKind::kFileDatabase || Kind() == WorkspaceKind::kMobileDatabase; }
  Ref<WorkspaceName> FullName();
  /// Removes the workspace with all its data. A folder is refused.
  virtual void Delete() = 0;

  /// Where a file that belongs to the workspace lies, such as a network's graph: in the folder of a file database,
  /// beside a GeoPackage, or in a private temporary folder. `name` is a plain file name. It goes with Delete.
  std::filesystem::path SideFile(std::wstring_view name);

  /// Feature datasets, then tables by class ID, then records; the members of feature datasets included.
  std::vector<CatalogEntry> Datasets(DatasetType type = DatasetType::kAny);
  /// Tables and records share one set of names and feature datasets have their own, which kAny looks in last.
  std::optional<CatalogEntry> Find(std::wstring_view name, DatasetType type = DatasetType::kAny);
  bool Contains(std::wstring_view name, DatasetType type = DatasetType::kAny) { return Find(name, type).has_value(); }
  /// A record is opened by the function registered for its type. Throws store_error::kDatasetNotFound.
  Ref<Dataset> OpenDataset(std::wstring_view name, DatasetType type = DatasetType::kAny);
  /// A feature dataset goes with its members. A network dataset, by itself or as a member, is deleted by its own
  /// Delete, which also takes away the tables and files that it keeps beside its record.
  void DeleteDataset(std::wstring_view name, DatasetType type = DatasetType::kAny);
  /// The dataset's entry in the catalog and nothing else, with the members of a feature dataset: for the Delete of a
  /// dataset that keeps more than its entry, which takes that away itself.
  void DeleteCatalogEntry(std::wstring_view name, DatasetType type);

  /// A table or feature class, or null. While a table is held, opening it again gives the same object.
  virtual Ref<Table> FindTable(std::wstring_view name) = 0;
  Ref<Table> FindTableByClassId(int32_t class_id);
  /// Throws store_error::kTableNotFound.
  Ref<Table> OpenTable(std::wstring_view name);
  /// Throws store_error::kAlreadyExists if the name is taken. In a feature dataset a shape field without a spatial
  /// reference, or with an unknown one, takes that of the dataset.
  Ref<Table> CreateTable(TableDefinition definition);

  Ref<FeatureDataset> OpenFeatureDataset(std::wstring_view name);
  Ref<FeatureDataset> CreateFeatureDataset(std::wstring_view name, const SpatialReference* spatial_reference);

  virtual std::optional<DatasetRecord> FindRecord(std::wstring_view name) = 0;
  /// Creates or replaces a record, as part of the edit session if there is one, and returns its ID.
  int32_t PutRecord(DatasetRecord record);

  /// An edit session is one transaction, and its operations, which may nest, can be undone on their own. EditScope is
  /// the easy way to both. A call out of order throws store_error::kEditState; StartEditing during a session does too.
  /// A text of the workspace's own that no dataset owns, such as the map of a project. Only databases keep them; the
  /// others have none and throw E_NOTIMPL for a new one. Names match without regard to case.
  /// A document of bytes is not a text, and throws store_error::kInvalidValue here.
  virtual std::optional<std::wstring> FindDocument(std::wstring_view /*name*/) { return std::nullopt; }
  /// A document of either kind, as it is kept.
  virtual std::optional<StoredDocument> FindStoredDocument(std::wstring_view /*name*/) { return std::nullopt; }
  /// Creates or replaces it, as part of the edit session if there is one.
  void PutDocument(std::wstring_view name, std::wstring_view text);
  /// The same with the text in UTF-8, as a database keeps it, which spares a text of many megabytes two conversions.
  void PutDocument(std::wstring_view name, std::string_view utf8_text);
  /// A document of bytes, such as a saved object, kept as they are.
  void PutDocumentBytes(std::wstring_view name, std::span<const uint8_t> bytes);
  /// Removes it, as part of the edit session if there is one; a document that is not there is no error.
  void DeleteDocument(std::wstring_view name);

  bool IsBeingEdited() const { return edit_depth_ > 0; }
  bool IsInEditOperation() const { return edit_depth_ > 1; }
  virtual void StartEditing(bool with_undo_redo = false);
  /// Operations that are still open end the same way.
  virtual void StopEditing(bool save);
  virtual void StartEditOperation();
  virtual void StopEditOperation();
  virtual void AbortEditOperation();

  bool IsInSnapshot() const { return snapshots_ > 0; }
  /// How long a write waits for another writer before it throws store_error::kLocked; 30 seconds at first.
  virtual void SetLockTimeout(std::chrono::milliseconds) {}

 protected:
  /// Called after the change.
  virtual void OnDatasetCreated(Dataset&) {}
  virtual void OnDatasetDeleted(const std::wstring& /*name*/) {}

  /// Makes a change inside a savepoint, and commits it unless a session or a batch is open.
  void Atomically(const std::function<void()>& change);

  // What a storage back end supplies. Arguments are checked, and changes to the catalog happen inside a savepoint.
  virtual std::vector<CatalogEntry> ListDatasets() = 0;
  virtual bool IsNamed(const CatalogEntry& entry, std::wstring_view name) const;
  virtual Ref<Table> AddTable(TableSchema schema) = 0;
  virtual void AddFeatureDataset(std::wstring_view name, const SpatialReference* spatial_reference) = 0;
  virtual Ref<SpatialReference> FeatureDatasetReference(std::wstring_view name) = 0;
  /// A record with ID 0 is new.
  virtual int32_t WriteRecord(const DatasetRecord& record) = 0;
  virtual void Remove(const CatalogEntry& entry) = 0;
  /// Bytes, or the UTF-8 of a text.
  virtual void WriteDocument(std::wstring_view name, std::string_view content, bool is_text);
  /// A workspace that keeps no documents has none to remove.
  virtual void RemoveDocument(std::wstring_view /*name*/) {}
  /// What the paths of side files begin with.
  virtual std::filesystem::path SideFilePrefix() = 0;

  virtual void PushSavepoint() = 0;
  /// The savepoint is gone afterwards, even if this throws.
  virtual void PopSavepoint(bool keep) = 0;
  /// Makes all writes durable, or undoes them and throws. No savepoint is open.
  virtual void Commit() {}
  virtual void LockForWriting() {}
  /// Called when the first snapshot begins, and when the last one ends.
  virtual void HoldSnapshot(bool /*hold*/) {}

 private:
  friend class EditScope;
  friend class FeatureDataset;
  friend class SchemaLock;
  friend class SnapshotScope;
  friend class WriteBatch;

  void CheckNewName(std::wstring_view name, std::wstring& feature_dataset);
  /// The dataset of a record, when it can be opened.
  Ref<Dataset> OpenToDelete(const CatalogEntry& entry);
  void EndOperation(bool keep);
  void CommitUnlessEditing();
  void ReportLostCommit();

  int edit_depth_ = 0;
  int batches_ = 0;
  int schema_locks_ = 0;
  int snapshots_ = 0;
  std::exception_ptr lost_commit_;
};

/// Tells how to open the records of one type. The layer that defines the type calls it when it is loaded.
using DatasetOpener = Ref<Dataset> (*)(Workspace& workspace, const DatasetRecord& record);
void RegisterDatasetOpener(DatasetType type, DatasetOpener open);
/// Tells how to delete a record of one type that cannot be opened, with what its layer keeps beside it.
using DatasetRemover = void (*)(Workspace& workspace, const DatasetRecord& record);
void RegisterDatasetRemover(DatasetType type, DatasetRemover remove);

}  // namespace kovu
