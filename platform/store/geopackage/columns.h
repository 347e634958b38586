#pragma once

#include <string>

#include "platform/store/field.h"
#include "platform/store/geopackage/sqlite.h"

// How fields and their values are held in the columns of a GeoPackage.

namespace kovu::geopackage {

/// "MEDIUMINT", "TEXT(64)", "MULTILINESTRING" ...
std::string DeclaredType(const Field& field);
/// The column's part of CREATE TABLE.
std::string ColumnDefinition(const Field& field);

/// The field for a column that another program made, from a row of `pragma_table_info`.
Field FieldOfColumn(std::wstring name, std::wstring_view declared_type, bool not_null, std::wstring_view default_sql);
/// kNull for a type that allows any shape.
GeometryType GeometryTypeOf(std::wstring_view type_name);

/// The SQL that reads the field for a where clause.
std::string ColumnInClause(const Field& field);

/// The column holds no null. A date that cannot be read reads as null; any other value that does not suit the field,
/// such as a text that is no number in a column of numbers, throws store_error::kInvalidValue naming the field.
Variant ReadColumn(const sqlite::Statement& row, int column, const Field& field);
/// For any field but the shape. `text` is room for the value, to be left alone until the statement has run.
void BindValue(sqlite::Statement& statement, int parameter, const Field& field, const Variant& value,
               std::string& text);

}  // namespace kovu::geopackage
