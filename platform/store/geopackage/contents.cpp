/*
 * Keeps the catalog of a GeoPackage: its tables, feature datasets, records and documents. The rows
 * of gpkg_contents are joined with travexor_ tables that add class ids and feature datasets. A
 * file without those tables can still be listed, with ids and a feature dataset worked out as it
 * is read; AdoptTables then makes the tables and writes the same ids down. Writing or deleting
 * feature datasets and records relies on AdoptTables having run, while documents get their table
 * with the first one written.
 */
#include "platform/store/geopackage/contents.h"

#include <algorithm>

#include "platform/framework/object_stream.h"
#include "platform/store/geopackage/reference_systems.h"
#include "platform/store/geopackage/shape_blob.h"

namespace kovu::geopackage {
namespace {

using sqlite::Statement;

// The feature dataset that a feature class is shown in while travexor_tables does not list it.
// AdoptTables stores this name with the class, so files adopted already would keep the old name if
// it changed.
constexpr std::wstring_view kForeignFeatureDataset = L"main";
/// The kinds of gpkg_contents that are tables.
constexpr std::string_view kTableTypes = "data_type IN ('features', 'attributes', 'aspatial')";

constexpr const char* kCoreTables = R"sql(
  CREATE TABLE IF NOT EXISTS gpkg_contents (table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL,
      identifier TEXT UNIQUE, description TEXT DEFAULT '',
      last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
      min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER,
      CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id));
  CREATE TABLE IF NOT EXISTS gpkg_geometry_columns (table_name TEXT NOT NULL, column_name TEXT NOT NULL,
      geometry_type_name TEXT NOT NULL, srs_id INTEGER NOT NULL, z TINYINT NOT NULL, m TINYINT NOT NULL,
      CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name), CONSTRAINT uk_gc_table_name UNIQUE (table_name),
      CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name),
      CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id));
  CREATE TABLE IF NOT EXISTS gpkg_extensions (table_name TEXT, column_name TEXT, extension_name TEXT NOT NULL,
      definition TEXT NOT NULL, scope TEXT NOT NULL,
      CONSTRAINT ge_tce UNIQUE (table_name, column_name, extension_name));
  CREATE TABLE IF NOT EXISTS gpkg_ogr_contents (table_name TEXT NOT NULL PRIMARY KEY,
      feature_count INTEGER DEFAULT NULL))sql";

// Without IF NOT EXISTS this fails on a second run, so AdoptTables first checks for
// travexor_tables. The INSERT finds the new tables in sqlite_master and registers a row for each
// of the three, so it must follow them, and kCoreTables, which makes gpkg_extensions.
constexpr const char* kExtensionTables = R"sql(
  CREATE TABLE travexor_tables (class_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, table_name TEXT NOT NULL UNIQUE,
      feature_dataset TEXT NOT NULL, alias TEXT, row_class TEXT, marker TEXT, srs_id INTEGER, fields BLOB,
      properties BLOB, changes INTEGER NOT NULL DEFAULT 0);
  CREATE TABLE travexor_feature_datasets (id INTEGER PRIMARY KEY NOT NULL, name TEXT NOT NULL UNIQUE,
      spatial_reference BLOB);
  CREATE TABLE travexor_records (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, name TEXT NOT NULL UNIQUE,
      type INTEGER NOT NULL, feature_dataset TEXT NOT NULL, state TEXT NOT NULL, definition TEXT NOT NULL);
  INSERT INTO gpkg_extensions
      SELECT name, NULL, 'travexor_loomstore', 'Extension Title: Loomstore catalog', 'write-only' FROM sqlite_master
      WHERE name IN ('travexor_tables', 'travexor_feature_datasets', 'travexor_records'))sql";

/// Created with the first document, so that files from before it need no change to be read.
constexpr const char* kDocumentsTable = R"sql(
  CREATE TABLE travexor_documents (name TEXT NOT NULL PRIMARY KEY, text TEXT NOT NULL);
  INSERT INTO gpkg_extensions
      VALUES ('travexor_documents', NULL, 'travexor_loomstore', 'Extension Title: Loomstore catalog', 'write-only'))sql";

void AppendFeatureDatasets(sqlite::Connection& db, std::span<const CatalogEntry> tables,
                           std::vector<CatalogEntry>& entries) {
  if (HasExtensionTables(db)) {
    for (Statement row = db.Query("SELECT name FROM travexor_feature_datasets ORDER BY id"); row.Step();) {
      entries.push_back({DatasetType::kFeatureDataset, row.Text(0)});
    }
  }
  const auto is_main = [](const std::wstring& name) { return EqualsNoCase(name, kForeignFeatureDataset); };
  // Classes can be in "main" without a stored feature dataset of that name. It is then added once,
  // however many classes are in it, unless a stored one has the name in upper or lower case.
  if (std::ranges::any_of(tables, is_main, &CatalogEntry::feature_dataset) &&
      std::ranges::none_of(entries, is_main, &CatalogEntry::name)) {
    entries.push_back({DatasetType::kFeatureDataset, std::wstring(kForeignFeatureDataset)});
  }
}

std::vector<CatalogEntry> ListRecords(sqlite::Connection& db) {
  std::vector<CatalogEntry> entries;
  if (!HasExtensionTables(db)) return entries;
  for (Statement row = db.Query("SELECT type, name, feature_dataset FROM travexor_records ORDER BY id"); row.Step();) {
    entries.push_back({static_cast<DatasetType>(row.Int(0)), row.Text(1), row.Text(2)});
  }
  return entries;
}

}  // namespace

void CreateCoreTables(sqlite::Connection& db) {
  CreateReferenceSystems(db);
  AdoptTables(db);
}

bool HasExtensionTables(sqlite::Connection& db) { return db.HasTable(L"travexor_tables"); }

void AdoptTables(sqlite::Connection& db) {
  if (!HasExtensionTables(db)) {
    db.RunScript(kCoreTables);
    db.RunScript(kExtensionTables);
  }
  // ListTables returns a finished list, so its query is closed before rows are added. OR IGNORE
  // passes over tables that are listed already, which makes it harmless to run this again; a new
  // one keeps the class_id it was shown with.
  for (const CatalogEntry& table : ListTables(db)) {
    db.Run("INSERT OR IGNORE INTO travexor_tables (class_id, table_name, feature_dataset) VALUES (?, ?, ?)",
           table.class_id, table.name, table.feature_dataset);
  }
}

std::vector<CatalogEntry> ListTables(sqlite::Connection& db) {
  const bool extended = HasExtensionTables(db);
  // sqlite_sequence remembers the highest class_id given, even when its row is gone, so an
  // unlisted table does not take the id of a deleted one. With 7 there, two unlisted tables are
  // shown as 8 and 9.
  int64_t last_id = extended ? db.QueryInt("SELECT seq FROM sqlite_sequence WHERE name = 'travexor_tables'") : 0;
  // The order decides which ids unlisted tables get: feature classes first, then the order of rows
  // in gpkg_contents. The LEFT JOIN keeps these tables, with a null class_id.
  Statement row = db.Query(
      fmt::format("SELECT table_name, data_type = 'features', {} WHERE {} ORDER BY 2 DESC, gpkg_contents.rowid",
                  extended ? "class_id, feature_dataset FROM gpkg_contents LEFT JOIN travexor_tables USING (table_name)"
                           : "NULL, NULL FROM gpkg_contents",
                  kTableTypes));
  std::vector<CatalogEntry> tables;
  while (row.Step()) {
    const bool has_shapes = row.Int(1) != 0;
    const bool is_listed = !row.IsNull(2);
    tables.push_back({.type = has_shapes ? DatasetType::kFeatureClass : DatasetType::kTable,
                      .name = row.Text(0),
                      .feature_dataset = is_listed || !has_shapes ? row.Text(3) : std::wstring(kForeignFeatureDataset),
                      .class_id = static_cast<int32_t>(is_listed ? row.Int(2) : ++last_id)});
  }
  std::ranges::sort(tables, {}, &CatalogEntry::class_id);
  return tables;
}

// Looks up one name without listing the catalog. The plain JOIN leaves out a table that
// AdoptTables has not listed yet, although ListTables shows it.
std::optional<CatalogEntry> FindListedTable(sqlite::Connection& db, std::wstring_view name) {
  if (!HasExtensionTables(db)) return std::nullopt;
  Statement row =
      db.Query(fmt::format("SELECT table_name, data_type = 'features', class_id, feature_dataset FROM gpkg_contents "
                           "JOIN travexor_tables USING (table_name) WHERE table_name = ? AND {}",
                           kTableTypes),
               name);
  // SQLite compares the UTF-8, which a name that is not text throughout shares with another; and another program may
  // have made the catalog compare without case. Only the name as it stands is the one asked for.
  if (!row.Step() || row.Text(0) != name) return std::nullopt;
  return CatalogEntry{.type = row.Int(1) != 0 ? DatasetType::kFeatureClass : DatasetType::kTable,
                      .name = row.Text(0),
                      .feature_dataset = row.Text(3),
                      .class_id = static_cast<int32_t>(row.Int(2))};
}

std::vector<CatalogEntry> ListContents(sqlite::Connection& db) {
  const std::vector<CatalogEntry> tables = ListTables(db);
  std::vector<CatalogEntry> entries;
  AppendFeatureDatasets(db, tables, entries);
  std::ranges::copy(tables, std::back_inserter(entries));
  std::ranges::copy(ListRecords(db), std::back_inserter(entries));
  return entries;
}

// The name is UNIQUE, so SQLite refuses a second feature dataset of the same name. The saved bytes
// are a temporary that is only viewed, and they last until Run returns.
void WriteFeatureDataset(sqlite::Connection& db, std::wstring_view name, const SpatialReference* reference) {
  db.Run("INSERT INTO travexor_feature_datasets (name, spatial_reference) VALUES (?, ?)", name,
         sqlite::Blob{ViewOf(SaveObject(reference))});
}

// A stored feature dataset answers for itself, even if it has no reference. For one that is not
// stored, as "main" may be, the feature class in it with the lowest class_id answers through its
// srs_id.
Ref<SpatialReference> ReadFeatureDatasetReference(sqlite::Connection& db, std::wstring_view name) {
  if (HasExtensionTables(db)) {
    Statement row = db.Query("SELECT spatial_reference FROM travexor_feature_datasets WHERE name = ?", name);
    if (row.Step()) return As<SpatialReference>(ObjectInColumn(row, 0));
  }
  for (const CatalogEntry& table : ListTables(db)) {
    if (table.type != DatasetType::kFeatureClass || table.feature_dataset != name) continue;
    const int64_t srs_id = db.QueryInt("SELECT srs_id FROM gpkg_geometry_columns WHERE table_name = ?", table.name);
    return ReadReferenceSystem(db, static_cast<int32_t>(srs_id));
  }
  return nullptr;
}

void DeleteFeatureDataset(sqlite::Connection& db, std::wstring_view name) {
  db.Run("DELETE FROM travexor_feature_datasets WHERE name = ?", name);
}

std::optional<DatasetRecord> ReadRecord(sqlite::Connection& db, std::wstring_view name) {
  for (const CatalogEntry& entry : ListRecords(db)) {
    if (!EqualsNoCase(entry.name, name)) continue;
    // The loop matches names without regard to case, but = in SQL compares exactly, so the query
    // uses the spelling that is stored.
    Statement row = db.Query("SELECT definition, state, id FROM travexor_records WHERE name = ?", entry.name);
    if (!row.Step()) break;
    return DatasetRecord{entry.type,  entry.name,  entry.feature_dataset,
                         row.Text(0), row.Text(1), static_cast<int32_t>(row.Int(2))};
  }
  return std::nullopt;
}

int32_t WriteRecord(sqlite::Connection& db, const DatasetRecord& record) {
  // An id of 0 becomes NULL, for which SQLite gives a new id; another id replaces the row that has
  // it. REPLACE also removes a row of the same name under a different id. The values go by
  // position and must follow the columns of travexor_records.
  db.Run("INSERT OR REPLACE INTO travexor_records VALUES (nullif(?, 0), ?, ?, ?, ?, ?)", record.id, record.name,
         static_cast<int>(record.type), record.feature_dataset, record.state, record.definition);
  return static_cast<int32_t>(db.LastInsertedId());
}

void DeleteRecord(sqlite::Connection& db, std::wstring_view name) {
  db.Run("DELETE FROM travexor_records WHERE name = ?", name);
}

std::optional<StoredDocument> ReadDocument(sqlite::Connection& db, std::wstring_view name) {
  if (!db.HasTable(L"travexor_documents")) return std::nullopt;
  Statement row = db.Query("SELECT text FROM travexor_documents WHERE name = ? COLLATE NOCASE", name);
  if (!row.Step()) return std::nullopt;
  // Copied before the statement moves on, since SQLite's pointer to a column is good only until
  // then. How the value is stored, as text or blob, is what tells the two kinds of document apart.
  StoredDocument document{std::string(row.Bytes(0)), row.TypeOf(0) != Statement::Type::kBlob};
  row.Run();
  return document;
}

void WriteDocument(sqlite::Connection& db, std::wstring_view name, std::string_view content, bool is_text) {
  if (!db.HasTable(L"travexor_documents")) db.RunScript(kDocumentsTable);
  // The primary key compares with case, so "Notes" would be added beside "notes". Deleting without
  // case first leaves one row.
  db.Run("DELETE FROM travexor_documents WHERE name = ? COLLATE NOCASE", name);
  Statement insert = db.Query("INSERT INTO travexor_documents VALUES (?, ?)", name);
  if (is_text) {
    insert.BindInPlace(2, content, true);
    insert.Run();
    return;
  }
  // A kept result runs to hundreds of megabytes. Bound as a value, SQLite would build a copy of its own as it inserts
  // it; made room for and then written in pieces, it is held only where it lies.
  insert.BindZeroBlob(2, content.size());
  insert.Run();
  // The id is taken right after the insert, before another insert changes it. A blob stays a blob
  // in a TEXT column, which ReadDocument relies on.
  db.WriteBlob("travexor_documents", "text", db.LastInsertedId(), content);
}

// Before the first document is written there is no table, and so nothing to delete.
void DeleteDocument(sqlite::Connection& db, std::wstring_view name) {
  if (db.HasTable(L"travexor_documents")) db.Run("DELETE FROM travexor_documents WHERE name = ? COLLATE NOCASE", name);
}

// A column without bytes gives null. The bytes belong to the row, so LoadObject is handed a copy.
Ref<IUnknown> ObjectInColumn(const sqlite::Statement& row, int column) {
  const std::string_view bytes = row.Bytes(column);
  return bytes.empty() ? nullptr : LoadObject(Bytes(bytes.begin(), bytes.end()));
}

}  // namespace kovu::geopackage
