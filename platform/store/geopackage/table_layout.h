#pragma once

#include <map>
#include <string>
#include <utility>

#include "platform/store/geopackage/sqlite.h"
#include "platform/store/table.h"

// Creating, describing, altering and dropping the SQL objects that make up one table of a GeoPackage.

namespace kovu::geopackage {

struct TableLayout {
  TableSchema schema;
  /// The table and its object ID column, quoted.
  std::string table;
  std::string id;
  int32_t srs_id = 0;
  /// Whether the shape column takes shapes of several parts; other programs' columns often do not.
  bool takes_multipart = true;
  /// False for a column that takes any shape where the table holds none: its type is then points.
  bool knows_shape_type = true;
  /// The name of the R*Tree; empty if there is none.
  std::wstring index;
};

/// What reading the rows of a column found, by table and column, kept by whoever knows that the rows have not changed.
using ColumnScans = std::map<std::pair<std::wstring, std::wstring>, bool>;

/// The columns decide which fields there are. A field's stored description counts while it still fits its column, so
/// other programs may add, drop and change columns. Some columns of other programs are typed by their rows: `scans`
/// keeps what was found there, and is null where the rows may have changed since it was last cleared.
TableLayout ReadLayout(sqlite::Connection& db, const CatalogEntry& entry, ColumnScans* scans);

// These need the extension tables.
void CreateLayout(sqlite::Connection& db, const TableSchema& schema);
void AlterLayout(sqlite::Connection& db, const TableLayout& layout, const TableSchema& schema);
/// An index of the field's column, unless it has one of ours already.
void CreateAttributeIndex(sqlite::Connection& db, const TableLayout& layout, const Field& field);
void DropLayout(sqlite::Connection& db, std::wstring_view name);
/// Adds the triggers by which any program's writes raise the table's change count.
void CreateChangeTriggers(sqlite::Connection& db, const TableLayout& layout);

}  // namespace kovu::geopackage
