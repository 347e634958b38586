#pragma once

#include <optional>
#include <vector>

#include "platform/store/geopackage/sqlite.h"
#include "platform/store/workspace.h"

/// What a GeoPackage holds, as its own tables and three extension tables tell it:
///
/// - travexor_tables: each table's class ID, feature dataset, row class, full field descriptions and change count;
/// - travexor_feature_datasets, travexor_records and travexor_documents.
///
/// Reading never needs the extension tables. Until they list it, a feature table of another program is in the feature
/// dataset "main" and has the next free class ID, in the order of gpkg_contents; plain tables are numbered after those.
namespace kovu::geopackage {

/// Fills an empty database with the tables of a GeoPackage and the extension tables.
void CreateCoreTables(sqlite::Connection& db);
/// Creates the extension tables if need be, and lists every table in them as it is seen now.
void AdoptTables(sqlite::Connection& db);
bool HasExtensionTables(sqlite::Connection& db);

/// By class ID.
std::vector<CatalogEntry> ListTables(sqlite::Connection& db);
/// The entry of the table of exactly that name, read alone, when the extension tables list it. Nothing otherwise,
/// as then only ListTables can tell its class ID.
std::optional<CatalogEntry> FindListedTable(sqlite::Connection& db, std::wstring_view name);
std::vector<CatalogEntry> ListContents(sqlite::Connection& db);

void WriteFeatureDataset(sqlite::Connection& db, std::wstring_view name, const SpatialReference* reference);
Ref<SpatialReference> ReadFeatureDatasetReference(sqlite::Connection& db, std::wstring_view name);
void DeleteFeatureDataset(sqlite::Connection& db, std::wstring_view name);

std::optional<DatasetRecord> ReadRecord(sqlite::Connection& db, std::wstring_view name);
int32_t WriteRecord(sqlite::Connection& db, const DatasetRecord& record);
void DeleteRecord(sqlite::Connection& db, std::wstring_view name);

/// Documents live in travexor_documents, which older files lack until one is written: a text as TEXT, bytes as a BLOB.
std::optional<StoredDocument> ReadDocument(sqlite::Connection& db, std::wstring_view name);
void WriteDocument(sqlite::Connection& db, std::wstring_view name, std::string_view content, bool is_text);
void DeleteDocument(sqlite::Connection& db, std::wstring_view name);

/// The object that a blob holds as a stream; null for none.
Ref<IUnknown> ObjectInColumn(const sqlite::Statement& row, int column);

}  // namespace kovu::geopackage
