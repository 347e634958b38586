/*
 * Presents a folder's files as tables and holds edits in memory until a commit writes them. Opened
 * tables register themselves in `tables_`, so a later lookup gets the same object, except for text
 * files, which are read anew. A change to a table passes through `NoteChange`, which enters it in
 * `changes_` under its file name; a removal enters the name without a table. Savepoints copy
 * `changes_` with snapshots of its tables, and `GoBackTo` returns to such a copy, or to what the
 * files hold. `Commit` touches the files only once no savepoint is open.
 */
#include "platform/store/folder/folder_workspace.h"

#include <algorithm>
#include <set>

#include "platform/framework/files.h"
#include "platform/store/folder/table_files.h"
#include "platform/store/folder/text_tables.h"
#include "platform/store/memory/plain_workspace.h"
#include "platform/store/shape_type_from_shapes.h"

namespace kovu::folder {
namespace {

namespace fs = std::filesystem;

bool IsShapefileName(std::wstring_view name) { return EndsWithNoCase(name, L".shp"); }
bool IsTableName(std::wstring_view name) { return IsShapefileName(name) || EndsWithNoCase(name, L".dbf"); }
// Only a table's own extension is cut: "roads.shp" gives "roads", while "roads.v2" stays whole.
std::wstring_view Stem(std::wstring_view name) { return IsTableName(name) ? name.substr(0, name.rfind(L'.')) : name; }

}  // namespace

class FolderTable final : public Object, public InMemoryClassBase, public ShapeTypeFromShapes {
 public:
  // Takes the contents over as a snapshot and registers a plain pointer, which owns nothing; the
  // destructor must take it out again, or the loops over `tables_` would reach a dead table.
  FolderTable(FolderWorkspace& workspace, const InMemoryClassBase& contents) : workspace_(&workspace) {
    Restore(contents.TakeSnapshot());
    workspace.tables_.push_back(this);
  }
  ~FolderTable() override { std::erase(workspace_->tables_, this); }

  Ref<Workspace> GetWorkspace() const override { return workspace_; }
  bool FoundShapeType() const override { return knows_shape_type; }
  void CheckWritable() const override {
    if (IsTextTableName(Name())) workspace_->ThrowReadOnly(Name());
  }

  // False once the table is removed or its creation is rolled back. A caller may still hold the
  // object then, but `FindTable` passes over it and `NoteChange` refuses its edits.
  bool exists = true;
  bool knows_shape_type = true;
  /// What its files hold; null if it has none.
  Snapshot on_disk;

 private:
  void BeforeChange() override { workspace_->NoteChange(*this); }

  // The fields are checked before the base class takes the schema, so a refused field leaves the
  // table as it was.
  void WriteSchema(TableSchema schema) override {
    if (IsTextTableName(Name())) workspace_->ThrowReadOnly(Name());
    std::ranges::for_each(*schema.fields, CheckFolderField);
    InMemoryClassBase::WriteSchema(std::move(schema));
  }

  // Keeps the workspace alive for as long as the table, whose destructor still needs `tables_`.
  const Ref<FolderWorkspace> workspace_;
};

// `entry_` is built from `folder_`, not from the parameter, which has been moved from by then;
// `folder_` must therefore stay declared before it.
FolderWorkspace::FolderWorkspace(fs::path folder) : folder_(std::move(folder)), entry_(PathText(folder_), *this) {}

std::wstring FolderWorkspace::Path() const { return PathText(folder_); }

void FolderWorkspace::Delete() {
  throw HrException(E_ACCESSDENIED, Format(L"The folder \"{}\" may hold other files, so it is not deleted.", Path()));
}

void FolderWorkspace::ThrowTablesOnly() const {
  throw HrException(E_INVALIDARG, Format(L"The folder \"{}\" can hold only shapefiles and dBASE tables.", Path()));
}

void FolderWorkspace::ThrowReadOnly(std::wstring_view name) const {
  throw HrException(E_ACCESSDENIED,
                    Format(L"\"{}\" in \"{}\" is only read. Copy it into a database to change it.", name, Path()));
}

std::vector<CatalogEntry> FolderWorkspace::ListDatasets() {
  std::set<std::wstring> names;
  std::error_code ignored;
  // If the folder cannot be opened, the iterator starts at its end, and the list holds only what
  // `changes_` adds.
  for (const fs::directory_entry& file : fs::directory_iterator(folder_, ignored)) {
    const std::wstring name = PathText(file.path().filename());
    if (name.starts_with(L'.')) continue;
    // A name with options after a text file's, such as that of a folder that holds tables, is no table's, whatever
    // it ends in: a table is found by its name without them, and their refusal would stop the folder's every table.
    if (WithoutOptions(name).size() != name.size()) continue;
    if (IsTextTableName(name)) names.insert(name);
    if (!IsTableName(name)) continue;
    // A ".dbf" beside a ".shp" of the same stem belongs to the shapefile: "roads.shp" and
    // "roads.dbf" give the one entry "roads.shp".
    if (IsShapefileName(name) || !fs::exists(SisterFile(file, ".shp"), ignored)) names.insert(name);
  }
  // Uncommitted changes are laid over the files, so a new table is listed before it has a file,
  // and a removed one is gone while its files remain.
  for (const auto& [name, change] : changes_) {
    if (change.table) {
      names.insert(name);
    } else {
      names.erase(name);
    }
  }
  std::vector<CatalogEntry> entries;
  for (const std::wstring& name : names) {
    const DatasetType type = IsTextTableName(name)   ? TextTableType(name)
                             : IsShapefileName(name) ? DatasetType::kFeatureClass
                                                     : DatasetType::kTable;
    entries.push_back({type, name});
  }
  return entries;
}

bool FolderWorkspace::IsNamed(const CatalogEntry& entry, std::wstring_view name) const {
  if (IsTextTableName(entry.name)) return EqualsNoCase(entry.name, WithoutOptions(name));
  // With an extension the whole name must match, without one the stem: "roads" and "ROADS.SHP"
  // find "roads.shp", but "roads.dbf" does not.
  return EqualsNoCase(IsTableName(name) ? entry.name : Stem(entry.name), name);
}

Ref<Table> FolderWorkspace::FindTable(std::wstring_view name) {
  const std::optional<CatalogEntry> entry = Find(name);
  if (!entry) return nullptr;
  if (IsTextTableName(entry->name)) {
    // Read anew each time, since the options after the name may differ.
    const auto contents = Make<InMemoryTable>();
    const bool knows_shape_type = ReadTextTable(folder_, name, *contents);
    const auto table = Make<FolderTable>(*this, *contents);
    table->knows_shape_type = knows_shape_type;
    return table;
  }
  // Callers share one object per table, so they see each other's edits. A new table, which has no
  // file to read yet, is found here too, since `changes_` keeps it alive.
  for (FolderTable* table : tables_) {
    if (table->exists && table->Name() == entry->name) return table;
  }
  const auto contents = Make<InMemoryTable>();
  ReadTableFiles(folder_ / ToPath(entry->name), *contents);
  const auto table = Make<FolderTable>(*this, *contents);
  table->on_disk = table->TakeSnapshot();
  return table;
}

Ref<Table> FolderWorkspace::AddTable(TableSchema schema) {
  // A new table of a folder is a shapefile or a dBASE table; it is not to be written under a text file's name.
  if (IsTextTableName(schema.name)) {
    const std::wstring_view file = WithoutOptions(schema.name);
    const std::wstring_view stem = file.substr(0, file.rfind(L'.'));
    // Only what can hold the table is offered.
    std::wstring instead = Format(L"a table of a GeoPackage (\"out.gpkg/{}\")", stem);
    if (!std::ranges::all_of(*schema.fields, FitsFolder)) {
      instead += L", which keeps the fields that a shapefile or dBASE table cannot";
    } else if (schema.fields->ShapeIndex() < 0) {
      instead += Format(L" or a dBASE table (\"{}.dbf\")", stem);
    } else {
      instead += Format(L" or a shapefile (\"{}.shp\")", stem);
    }
    throw HrException(
        store_error::kInvalidName,
        Format(L"\"{}\" cannot be written: a folder's CSV and GeoJSON files are only read. Give {}.", file, instead));
  }
  std::ranges::for_each(*schema.fields, CheckFolderField);
  // The shape field decides the extension, not the name given: "roads.shp" without a shape field
  // becomes "roads.dbf". The stem is what must be free, because a shapefile has a ".dbf" as well.
  const std::wstring stem(Stem(schema.name));
  if (Contains(stem))
    throw HrException(store_error::kAlreadyExists, Format(L"\"{}\" already exists in \"{}\".", stem, Path()));
  const std::wstring name = stem + (schema.fields->ShapeIndex() < 0 ? L".dbf" : L".shp");
  schema.name = name;
  const auto contents = Make<InMemoryTable>();
  contents->Create(std::move(schema));
  // Replaces a pending removal of the same name, so the commit then only writes. `on_disk` stays
  // null, by which `GoBackTo` knows that the table has no file to return to.
  return (changes_[name] = {Make<FolderTable>(*this, *contents)}).table;
}

void FolderWorkspace::Remove(const CatalogEntry& entry) {
  if (IsTextTableName(entry.name)) ThrowReadOnly(entry.name);
  // Drops a pending write of the table as well. This may release the last reference to a new
  // table, whose destructor alters `tables_`, so it must not happen inside the loop below.
  changes_[entry.name] = {};
  for (FolderTable* table : tables_) table->exists &= table->Name() != entry.name;
}

void FolderWorkspace::NoteChange(FolderTable& table) {
  if (IsTextTableName(table.Name())) ThrowReadOnly(table.Name());
  if (!table.exists) {
    throw HrException(store_error::kTableNotFound,
                      Format(L"The table \"{}\" is no longer in \"{}\".", table.Name(), Path()));
  }
  // The reference keeps an edited table alive until the commit, even if its callers let go of it.
  changes_[table.Name()].table = &table;
}

void FolderWorkspace::PushSavepoint() {
  // Only tables in `changes_` need a snapshot; the others still equal their `on_disk`.
  for (auto& [name, change] : savepoints_.emplace_back(changes_)) {
    if (change.table) change.saved = change.table->TakeSnapshot();
  }
}

void FolderWorkspace::PopSavepoint(bool keep) {
  Changes earlier = std::move(savepoints_.back());
  savepoints_.pop_back();
  if (!keep) GoBackTo(std::move(earlier));
}

void FolderWorkspace::GoBackTo(Changes earlier) {
  // First the tables go back to their files, then those that had changed by the savepoint get
  // their snapshots. A table created since has neither, and stays marked as not existing.
  for (FolderTable* table : tables_) {
    table->exists = table->on_disk && !earlier.contains(table->Name());
    if (table->on_disk) table->Restore(table->on_disk);
  }
  // Releases tables that only the dropped changes held. Their destructors erase from `tables_`, so
  // this has to wait until the loop over it is done.
  changes_ = std::move(earlier);
  for (auto& [name, change] : changes_) {
    if (!change.table) continue;
    change.table->Restore(std::exchange(change.saved, nullptr));
    change.table->exists = true;
  }
}

void FolderWorkspace::Commit() {
  if (!savepoints_.empty()) return;
  try {
    // Deletions come first: a new table may take over a deleted shapefile's ".dbf".
    for (const auto& [name, change] : changes_) {
      if (!change.table) RemoveTableFiles(folder_ / ToPath(name));
    }
    // `on_disk` moves on with each file, so if a later write fails, `GoBackTo` leaves the tables
    // already written with their new contents.
    for (; !changes_.empty(); changes_.erase(changes_.begin())) {
      const auto& [name, change] = *changes_.begin();
      if (change.table) WriteTableFiles(folder_ / ToPath(name), *change.table);
      for (FolderTable* table : tables_) {
        if (table->Name() == name) table->on_disk = table->exists ? table->TakeSnapshot() : nullptr;
      }
    }
  } catch (...) {
    GoBackTo({});
    throw;
  }
}

}  // namespace kovu::folder
