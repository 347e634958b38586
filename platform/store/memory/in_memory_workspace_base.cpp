/*
 * Keeps a catalog of tables, feature datasets and records in memory, and finds living workspaces
 * by path through a map shared by the whole process. Additions and record writes edit the catalog
 * directly, while removal, restoring and loading hand a whole new one to ReplaceCatalog, which
 * keeps each table's pointer to its workspace right. Savepoints, undo and redo all rest on Capture
 * and Restore, which pair a copy of the catalog with a snapshot of each table.
 */
#include "platform/store/memory/in_memory_workspace_base.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>

#include "platform/framework/files.h"
#include "platform/framework/object_stream.h"
#include "platform/store/names.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;

// Holds plain pointers that keep no workspace alive, so a workspace must take itself out before it
// is gone. The mutex guards the map alone.
struct Directory {
  std::mutex mutex;
  NoCaseMap<Workspace*> workspaces;
};

/// Never destroyed, since workspaces may outlive any other static object.
Directory& Living() {
  static auto* const directory = new Directory;
  return *directory;
}

/// The random part keeps a name that another process stored from opening a workspace of this one.
std::wstring UniquePath() {
  static const uint32_t process = std::random_device()();
  static std::atomic<uint64_t> last = 0;
  // The first workspace of a process whose random part is 0x1a2b gets "memory:00001a2b-1". The
  // atomic counter keeps paths apart when threads create workspaces at once.
  return Format(L"memory:{:08x}-{}", process, ++last);
}

// Makes a predicate that compares names without regard to case, for structs with a `name` member
// and for pointers to tables with Name(). It holds only a view, so the string behind `name` must
// outlive it.
auto Named(std::wstring_view name) {
  return [name](const auto& item) {
    if constexpr (requires { item.name; }) {
      return EqualsNoCase(item.name, name);
    } else {
      return EqualsNoCase(item->Name(), name);
    }
  };
}

}  // namespace

InMemoryWorkspaceBase::InMemoryWorkspaceBase() { SetPath(UniquePath()); }

InMemoryWorkspaceBase::~InMemoryWorkspaceBase() {
  Unlist();
  // Tables that someone else still holds would otherwise keep a pointer to this destroyed
  // workspace.
  ReplaceCatalog({});
}

Ref<Workspace> InMemoryWorkspaceBase::FindByPath(std::wstring_view path) {
  const std::scoped_lock lock(Living().mutex);
  const auto found = Living().workspaces.find(path);
  return found == Living().workspaces.end() ? nullptr : found->second;
}

void InMemoryWorkspaceBase::SetPath(std::wstring path) {
  Unlist();
  path_ = std::move(path);
  const std::scoped_lock lock(Living().mutex);
  Living().workspaces[path_] = this;
}

void InMemoryWorkspaceBase::Unlist() {
  const std::scoped_lock lock(Living().mutex);
  Living().workspaces.erase(path_);
}

void InMemoryWorkspaceBase::Delete() {
  // Ending the session also clears undo_ and redo_, whose states hold references to the tables and
  // would keep them alive.
  if (IsBeingEdited()) StopEditing(true);
  Unlist();
  ReplaceCatalog({});
  side_files_.reset();
}

bool InMemoryWorkspaceBase::IsChanged() const {
  return changed_ || std::ranges::any_of(catalog_.tables, &InMemoryClassBase::IsChanged);
}

void InMemoryWorkspaceBase::ClearChanged() {
  changed_ = false;
  for (const auto& table : catalog_.tables) table->ClearChanged();
}

std::vector<CatalogEntry> InMemoryWorkspaceBase::ListDatasets() {
  std::vector<CatalogEntry> entries;
  for (const Group& group : catalog_.feature_datasets) entries.push_back({DatasetType::kFeatureDataset, group.name});
  for (const auto& table : catalog_.tables) entries.push_back(table->Entry());
  for (const DatasetRecord& record : catalog_.records)
    entries.push_back({record.type, record.name, record.feature_dataset});
  return entries;
}

Ref<Table> InMemoryWorkspaceBase::FindTable(std::wstring_view name) {
  const auto table = std::ranges::find_if(catalog_.tables, Named(name));
  return table == catalog_.tables.end() ? nullptr : *table;
}

Ref<Table> InMemoryWorkspaceBase::AddTable(TableSchema schema) {
  const Ref<InMemoryClassBase> table = NewTable();
  // The counter is part of the catalog, so going back to an earlier state takes it back too: if a
  // table got ID 5 and that is undone, the next new table gets 5 again.
  schema.class_id = ++catalog_.last_class_id;
  table->Create(std::move(schema));
  catalog_.tables.push_back(table);
  table->workspace_ = this;
  changed_ = true;
  return table;
}

void InMemoryWorkspaceBase::AddFeatureDataset(std::wstring_view name, const SpatialReference* spatial_reference) {
  catalog_.feature_datasets.push_back({std::wstring(name), As<SpatialReference>(spatial_reference)});
  changed_ = true;
}

Ref<SpatialReference> InMemoryWorkspaceBase::FeatureDatasetReference(std::wstring_view name) {
  const auto group = std::ranges::find_if(catalog_.feature_datasets, Named(name));
  return group == catalog_.feature_datasets.end() ? nullptr : group->spatial_reference;
}

std::optional<DatasetRecord> InMemoryWorkspaceBase::FindRecord(std::wstring_view name) {
  const auto record = std::ranges::find_if(catalog_.records, Named(name));
  return record == catalog_.records.end() ? std::nullopt : std::optional(*record);
}

int32_t InMemoryWorkspaceBase::WriteRecord(const DatasetRecord& record) {
  changed_ = true;
  // An ID of 0 marks a new record. The number is given to the stored copy and returned, while the
  // caller's record keeps its 0. Any other ID must be that of a record in the catalog.
  if (record.id == 0) return catalog_.records.emplace_back(record).id = ++catalog_.last_record_id;
  *std::ranges::find(catalog_.records, record.id, &DatasetRecord::id) = record;
  return record.id;
}

void InMemoryWorkspaceBase::Remove(const CatalogEntry& entry) {
  // Works on a copy because ReplaceCatalog needs the old list to detach the removed table from
  // this workspace. Removing a feature dataset takes out only its group entry here, not the tables
  // or records that name it.
  Catalog rest = catalog_;
  if (entry.type == DatasetType::kFeatureDataset) {
    std::erase_if(rest.feature_datasets, Named(entry.name));
  } else {
    std::erase_if(rest.tables, Named(entry.name));
    std::erase_if(rest.records, Named(entry.name));
  }
  ReplaceCatalog(std::move(rest));
}

// Detaches all old tables before attaching the new ones, so a table in both catalogs ends up
// attached and a dropped one ends up with null. The first loop must run before the assignment,
// which may release the last reference to a table.
void InMemoryWorkspaceBase::ReplaceCatalog(Catalog catalog) {
  for (const auto& table : catalog_.tables) table->workspace_ = nullptr;
  catalog_ = std::move(catalog);
  for (const auto& table : catalog_.tables) table->workspace_ = this;
  changed_ = true;
}

std::filesystem::path InMemoryWorkspaceBase::SideFilePrefix() {
  if (!side_files_) side_files_ = std::make_unique<TemporaryFolder>();
  // Appending an empty name leaves a separator at the end, so that a file name can be added
  // straight to the prefix.
  return side_files_->path() / "";
}

// contents[i] belongs to catalog.tables[i], and Restore relies on that order. The copied catalog
// holds references, so a table that is removed later lives on in the state and comes back as the
// same object.
InMemoryWorkspaceBase::State InMemoryWorkspaceBase::Capture() const {
  State state{catalog_};
  for (const auto& table : catalog_.tables) state.contents.push_back(table->TakeSnapshot());
  return state;
}

void InMemoryWorkspaceBase::Restore(const State& state) {
  ReplaceCatalog(state.catalog);
  for (size_t i = 0; i < catalog_.tables.size(); ++i) catalog_.tables[i]->Restore(state.contents[i]);
}

void InMemoryWorkspaceBase::PushSavepoint() { savepoints_.push_back(Capture()); }

void InMemoryWorkspaceBase::PopSavepoint(bool keep) {
  const State state = std::move(savepoints_.back());
  savepoints_.pop_back();
  if (!keep) Restore(state);
}

void InMemoryWorkspaceBase::StartEditing(bool with_undo_redo) {
  // The base class goes first, so that if it throws, the flag of before stays.
  Workspace::StartEditing(with_undo_redo);
  with_undo_redo_ = with_undo_redo;
}

void InMemoryWorkspaceBase::StopEditing(bool save) {
  Workspace::StopEditing(save);
  undo_.clear();
  redo_.clear();
}

void InMemoryWorkspaceBase::StopEditOperation() {
  const bool is_outermost = savepoints_.size() == 2;
  if (with_undo_redo_ && is_outermost) {
    // The top savepoint, taken before the operation, becomes the undo state. It is copied before
    // the base class ends the operation. A new operation makes the undone ones unreachable, hence
    // the cleared redo_.
    undo_.push_back(savepoints_.back());
    redo_.clear();
  }
  Workspace::StopEditOperation();
}

void InMemoryWorkspaceBase::UndoEditOperation() { Step(undo_, redo_); }
void InMemoryWorkspaceBase::RedoEditOperation() { Step(redo_, undo_); }

// Stores the present state in `to` before going back to the last one in `from`. With states A,
// then B after an edit, undo_ holds A; undoing moves B to redo_ and restores A, and redoing does
// the reverse.
void InMemoryWorkspaceBase::Step(std::vector<State>& from, std::vector<State>& to) {
  if (from.empty() || IsInEditOperation())
    throw HrException(store_error::kEditState, L"There is nothing to undo or redo.");
  to.push_back(Capture());
  Restore(from.back());
  from.pop_back();
}

// LoadWorkspace reads the values in exactly this order, so the two must change together.
// Savepoints and undo states are not written.
void InMemoryWorkspaceBase::SaveWorkspace(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(name_, catalog_.last_class_id, catalog_.last_record_id, catalog_.tables);
  stream.WriteCount(catalog_.feature_datasets.size());
  for (const Group& group : catalog_.feature_datasets) stream.Write(group.name, group.spatial_reference);
  stream.WriteCount(catalog_.records.size());
  for (const DatasetRecord& record : catalog_.records) {
    stream.Write(record.type, record.name, record.feature_dataset, record.definition, record.state, record.id);
  }
}

void InMemoryWorkspaceBase::LoadWorkspace(ObjectStream& stream) {
  // The catalog is filled apart, so a stream that fails midway leaves the present tables in place.
  Catalog loaded;
  stream.ReadVersion(kVersion);
  stream.Read(name_, loaded.last_class_id, loaded.last_record_id, loaded.tables);
  // A table that the document's version cannot hold was saved as null.
  std::erase_if(loaded.tables, [](const auto& table) { return !table; });
  for (size_t count = stream.ReadCount(); count > 0; --count) {
    Group& group = loaded.feature_datasets.emplace_back();
    stream.Read(group.name, group.spatial_reference);
  }
  for (size_t count = stream.ReadCount(); count > 0; --count) {
    DatasetRecord& record = loaded.records.emplace_back();
    stream.Read(record.type, record.name, record.feature_dataset, record.definition, record.state, record.id);
  }
  ReplaceCatalog(std::move(loaded));
  // Must follow ReplaceCatalog, which marks the workspace as changed.
  ClearChanged();
}

Ref<WorkspaceName> InMemoryWorkspaceFactoryBase::Create(std::wstring_view name) {
  const Ref<InMemoryWorkspaceBase> workspace = NewWorkspace();
  // Sets only the name; the path stays the unique one from the constructor, so workspaces of equal
  // names do not collide.
  workspace->SetName(std::wstring(name));
  return workspace->FullName();
}

}  // namespace kovu
