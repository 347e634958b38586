/*
 * Implements what all kinds of workspace share: finding, opening, creating and deleting datasets,
 * storing records and documents, and edit sessions. The storage itself is left to virtual methods
 * such as ListDatasets, WriteRecord and PushSavepoint. Changes to the catalog and to documents run
 * through Atomically, which undoes them as a whole if a step fails, and listeners are told after
 * it has returned. Sessions and operations are nested savepoints counted by `edit_depth_`: 0 is no
 * session, 1 a session, and more are open operations.
 */
#include "platform/store/workspace.h"

#include <map>

#include "platform/com/calls.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/store/name_rules.h"
#include "platform/store/names.h"

namespace kovu {
namespace {

/// Filled while libraries load.
std::map<DatasetType, DatasetOpener>& Openers() {
  // Built on first use, so a library may register its types before the globals of this one are set
  // up.
  static std::map<DatasetType, DatasetOpener> openers;
  return openers;
}

std::map<DatasetType, DatasetRemover>& Removers() {
  static std::map<DatasetType, DatasetRemover> removers;
  return removers;
}

[[noreturn]] void ThrowNotFound(HRESULT code, const Workspace& workspace, std::wstring_view name) {
  throw HrException(code, Format(L"\"{}\" was not found in \"{}\".", name, workspace.Path()));
}

[[noreturn]] void ThrowExists(const Workspace& workspace, std::wstring_view name) {
  throw HrException(store_error::kAlreadyExists, Format(L"\"{}\" already exists in \"{}\".", name, workspace.Path()));
}

// Gives the entry with its stored spelling, which callers go on with instead of the name they were
// asked for.
CatalogEntry Existing(Workspace& workspace, std::wstring_view name, DatasetType type) {
  std::optional<CatalogEntry> entry = workspace.Find(name, type);
  if (!entry) ThrowNotFound(store_error::kDatasetNotFound, workspace, name);
  return *std::move(entry);
}

void RequireState(bool holds, std::wstring_view otherwise) {
  if (!holds) throw HrException(store_error::kEditState, otherwise);
}

}  // namespace

void RegisterDatasetOpener(DatasetType type, DatasetOpener open) { Openers()[type] = open; }

void RegisterDatasetRemover(DatasetType type, DatasetRemover remove) { Removers()[type] = remove; }

std::wstring Workspace::Name() const { return PathText(ToPath(Path()).filename()); }

Guid Workspace::FactoryClassId() const {
  switch (Kind()) {
    case WorkspaceKind::kFileDatabase:
      return CLSID_FileDatabaseFactory;
    case WorkspaceKind::kMobileDatabase:
      return CLSID_MobileDatabaseFactory;
    case WorkspaceKind::kFolder:
      return CLSID_ShapefileFactory;
    default:
      return CLSID_InMemoryFactory;
  }
}

Ref<WorkspaceName> Workspace::FullName() { return Make<WorkspaceName>(*this); }

std::filesystem::path Workspace::SideFile(std::wstring_view name) {
  CheckDatasetName(name);
  // The name is joined to the prefix without a separator: a prefix ending in "city-" and the name
  // "net" give "city-net".
  return SideFilePrefix() += ToPath(name);
}

std::vector<CatalogEntry> Workspace::Datasets(DatasetType type) {
  std::vector<CatalogEntry> entries = ListDatasets();
  std::erase_if(entries, [&](const CatalogEntry& entry) { return type != DatasetType::kAny && entry.type != type; });
  return entries;
}

std::optional<CatalogEntry> Workspace::Find(std::wstring_view name, DatasetType type) {
  // Feature datasets are listed first, so both passes go backwards to let a table or record win
  // over a feature dataset of the same name.
  const std::vector<CatalogEntry> entries = Datasets(type);
  // Another program may write names that differ only in the case of letters beyond ASCII, such as "Точки" and
  // "ТОЧКИ": the name as written, with or without a file's extension, is the one meant.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (std::wstring_view(entry->name).starts_with(name) && IsNamed(*entry, name)) return *entry;
  }
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (IsNamed(*entry, name)) return *entry;
  }
  return std::nullopt;
}

bool Workspace::IsNamed(const CatalogEntry& entry, std::wstring_view name) const {
  return EqualsNoCase(entry.name, name);
}

Ref<Dataset> Workspace::OpenDataset(std::wstring_view name, DatasetType type) {
  const CatalogEntry entry = Existing(*this, name, type);
  if (entry.IsTable()) return OpenTable(entry.name);
  if (entry.type == DatasetType::kFeatureDataset) return Make<FeatureDataset>(*this, entry.name);
  const auto opener = Openers().find(entry.type);
  if (opener == Openers().end()) NotAvailable(Format(L"datasets of type {}", static_cast<int>(entry.type)));
  // The catalog entry has only the name and type; the opener needs the texts of the record.
  const std::optional<DatasetRecord> record = FindRecord(entry.name);
  if (!record) ThrowNotFound(store_error::kDatasetNotFound, *this, name);
  return opener->second(*this, *record);
}

// Calls may nest, as each has a savepoint of its own. The batch is finished last, since a commit
// needs all savepoints closed.
void Workspace::Atomically(const std::function<void()>& change) {
  WriteBatch batch(this);
  PushSavepoint();
  try {
    change();
  } catch (...) {
    const PreserveErrorInfo cause;
    // Guarded so that a failing rollback does not take the place of the exception that caused it.
    Guard([&] { PopSavepoint(false); });
    throw;
  }
  // Stands outside the try block: a savepoint is gone even if popping it throws, and a second pop
  // would hit the one around it.
  PopSavepoint(true);
  batch.Finish();
}

void Workspace::DeleteDataset(std::wstring_view name, DatasetType type) {
  const CatalogEntry entry = Existing(*this, name, type);
  if (entry.type == DatasetType::kNetworkDataset) {
    // The ways are tried in order: the network's own Delete, then the remover of its type with the
    // record, and at last the entry alone, further down.
    if (const Ref<Dataset> network = OpenToDelete(entry)) {
      network->Delete();
      return;
    }
    const auto remover = Removers().find(entry.type);
    if (const std::optional<DatasetRecord> record = FindRecord(entry.name); record && remover != Removers().end()) {
      remover->second(*this, *record);
      return;
    }
  }
  if (entry.type == DatasetType::kFeatureDataset) {
    // Networks go first and one by one, because removing their catalog entries would leave behind
    // the tables and files they keep. The other members go with the feature dataset.
    for (const CatalogEntry& member : OpenFeatureDataset(entry.name)->Datasets()) {
      if (member.type == DatasetType::kNetworkDataset) DeleteDataset(member.name, member.type);
    }
  }
  // Passes the type that was found, as the one asked for may be kAny.
  DeleteCatalogEntry(entry.name, entry.type);
}

/// A record that cannot be opened, such as one whose definition is damaged, still goes: by its type's remover, or
/// with its entry alone.
Ref<Dataset> Workspace::OpenToDelete(const CatalogEntry& entry) {
  if (!Openers().contains(entry.type)) return nullptr;
  try {
    return OpenDataset(entry.name, entry.type);
  } catch (const HrException&) {
    return nullptr;
  }
}

void Workspace::DeleteCatalogEntry(std::wstring_view name, DatasetType type) {
  std::vector<CatalogEntry> doomed;
  Atomically([&] {
    const CatalogEntry entry = Existing(*this, name, type);
    // Members are collected while the feature dataset can still be opened, and are removed before
    // it.
    if (entry.type == DatasetType::kFeatureDataset) doomed = OpenFeatureDataset(entry.name)->Datasets();
    doomed.push_back(entry);
    for (const CatalogEntry& dataset : doomed) Remove(dataset);
  });
  // Told after the change has succeeded; if it throws, nobody hears of a deletion that was undone.
  for (const CatalogEntry& dataset : doomed) OnDatasetDeleted(dataset.name);
}

Ref<Table> Workspace::FindTableByClassId(int32_t class_id) {
  for (const CatalogEntry& entry : ListDatasets()) {
    if (entry.IsTable() && entry.class_id == class_id) return FindTable(entry.name);
  }
  return nullptr;
}

Ref<Table> Workspace::OpenTable(std::wstring_view name) {
  Ref<Table> table = FindTable(name);
  if (!table) ThrowNotFound(store_error::kTableNotFound, *this, name);
  return table;
}

/// Also gives `feature_dataset` the spelling that it was created with.
void Workspace::CheckNewName(std::wstring_view name, std::wstring& feature_dataset) {
  CheckDatasetName(name);
  const std::optional<CatalogEntry> taken = Find(name);
  // Find returns a feature dataset only when no table or record has the name, so that match leaves
  // the name free: a table "Roads" may stand beside a feature dataset "Roads".
  if (taken && taken->type != DatasetType::kFeatureDataset) ThrowExists(*this, name);
  if (!feature_dataset.empty()) feature_dataset = Existing(*this, feature_dataset, DatasetType::kFeatureDataset).name;
}

Ref<Table> Workspace::CreateTable(TableDefinition definition) {
  Ref<Table> table;
  Atomically([&] {
    CheckNewName(definition.name, definition.feature_dataset);
    for (Field& field : definition.fields) {
      Ref<SpatialReference>& reference = field.geometry.spatial_reference;
      // Skips fields that are not shapes, shapes with a known reference of their own, and tables
      // outside a feature dataset.
      if (field.type != FieldType::kGeometry || (reference && !reference->IsUnknown()) ||
          definition.feature_dataset.empty())
        continue;
      if (Ref<SpatialReference> shared = FeatureDatasetReference(definition.feature_dataset)) reference = shared;
    }
    table = AddTable(MakeTableSchema(definition));
  });
  OnDatasetCreated(*table);
  return table;
}

Ref<FeatureDataset> Workspace::OpenFeatureDataset(std::wstring_view name) {
  return Make<FeatureDataset>(*this, Existing(*this, name, DatasetType::kFeatureDataset).name);
}

Ref<FeatureDataset> Workspace::CreateFeatureDataset(std::wstring_view name, const SpatialReference* spatial_reference) {
  CheckDatasetName(name);
  Atomically([&] {
    // Asks for feature datasets alone, as a table of the same name is no obstacle.
    if (Contains(name, DatasetType::kFeatureDataset)) ThrowExists(*this, name);
    AddFeatureDataset(name, spatial_reference);
  });
  const auto dataset = Make<FeatureDataset>(*this, std::wstring(name));
  OnDatasetCreated(*dataset);
  return dataset;
}

void Workspace::PutDocument(std::wstring_view name, std::wstring_view text) { PutDocument(name, ToUtf8(text)); }

void Workspace::PutDocument(std::wstring_view name, std::string_view utf8_text) {
  Atomically([&] { WriteDocument(name, utf8_text, true); });
}

void Workspace::PutDocumentBytes(std::wstring_view name, std::span<const uint8_t> bytes) {
  // The length travels with the pointer, so zero bytes within the content do not end it.
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  Atomically([&] { WriteDocument(name, content, false); });
}

void Workspace::DeleteDocument(std::wstring_view name) {
  Atomically([&] { RemoveDocument(name); });
}

void Workspace::WriteDocument(std::wstring_view name, std::string_view, bool) {
  throw HrException(E_NOTIMPL, Format(L"\"{}\" cannot keep the document \"{}\".", Path(), name));
}

int32_t Workspace::PutRecord(DatasetRecord record) {
  Atomically([&] {
    const std::optional<DatasetRecord> old = FindRecord(record.name);
    if (old) {
      // A replaced record stays in its feature dataset, whatever the caller filled in.
      record.feature_dataset = old->feature_dataset;
    } else {
      CheckNewName(record.name, record.feature_dataset);
    }
    // The caller's ID is ignored: an existing record keeps its own, and 0 asks the back end for a
    // new one.
    record.id = old ? old->id : 0;
    record.id = WriteRecord(record);
  });
  return record.id;
}

void Workspace::StartEditing(bool) {
  RequireState(!IsBeingEdited(), L"The workspace is being edited already.");
  WriteBatch batch(this);
  PushSavepoint();
  // Set after the savepoint exists, so a failure above leaves the workspace outside a session.
  edit_depth_ = 1;
}

void Workspace::StopEditing(bool save) {
  RequireState(IsBeingEdited(), L"The workspace is not being edited.");
  WriteBatch batch(this);
  std::exception_ptr failure;
  while (IsBeingEdited()) {
    // Counted down before the pop, which removes the savepoint even when it throws, so the loop
    // always ends. With two operations open the depth is 3, and three savepoints are popped, the
    // session's last. After a first failure the rest are undone, and that failure is the one
    // reported.
    --edit_depth_;
    try {
      PopSavepoint(save && !failure);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
  batch.Flush();
}

void Workspace::StartEditOperation() {
  RequireState(IsBeingEdited(), L"An edit operation needs an edit session.");
  // Comes before the count, so that a failure here does not leave an operation without a
  // savepoint. EndOperation goes the other way round for the same reason.
  PushSavepoint();
  ++edit_depth_;
}

void Workspace::StopEditOperation() { EndOperation(true); }
void Workspace::AbortEditOperation() { EndOperation(false); }

void Workspace::EndOperation(bool keep) {
  // At depth 1 the only savepoint left is the session's, which StopEditing alone may close.
  RequireState(IsInEditOperation(), L"No edit operation is open.");
  --edit_depth_;
  PopSavepoint(keep);
}

void Workspace::CommitUnlessEditing() {
  // Inside a session nothing is committed here, or its changes could no longer be undone.
  if (IsBeingEdited()) return;
  Commit();
  // A schema lock outlasts the commit, so writing is locked again at once.
  if (schema_locks_ > 0) LockForWriting();
}

void Workspace::ReportLostCommit() {
  // Cleared as it is thrown, so a lost commit is reported once.
  if (lost_commit_) std::rethrow_exception(std::exchange(lost_commit_, nullptr));
}

}  // namespace kovu
