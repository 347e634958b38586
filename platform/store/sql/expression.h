#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/expression/dialect.h"

/// Where clauses: the dialect of SQL in which tables are searched, evaluated here or handed to SQLite.
namespace kovu::sql {

/// One read-only expression over columns, with SQLite's values and three-valued logic.
const expr::Dialect& WhereClause();

/// Parses a where clause; its fields are the columns it reads. Anything else throws store_error::kInvalidSql.
expr::Tree Parse(std::wstring_view clause);

/// How a column's values take part in a clause. A date is an OLE date; shapes and blobs are only null or not.
enum class ColumnKind { kNumber, kText, kDate, kOpaque };

/// Fits a parsed clause to the kinds of its columns. Matches and ToSqlite need a bound clause.
void Bind(expr::Node& root, std::span<const ColumnKind> kinds);

/// Whether the clause holds for one value of each column; null is no match.
bool Matches(const expr::Node& root, std::span<const expr::Value> columns);

/// The whole number that SQLite makes of a value: a fraction loses it, and a text gives the whole number that its
/// digits start with, or 0.
int64_t WholePart(const expr::Value& value);

/// The functions that a clause may call.
std::span<const expr::Function> Functions();

/// The prefix under which SQLite knows each of Functions().
constexpr std::string_view kFunctionPrefix = "travexor_";

/// A clause in SQLite's dialect. Fractions are parameters, since SQLite does not read them back exactly from text.
struct SqliteText {
  std::string text;
  std::vector<double> parameters;
};

/// `columns` holds the SQL that reads each column. No part of the user's text is passed on as it was written.
SqliteText ToSqlite(const expr::Node& root, std::span<const std::string> columns);

/// Whether the word has a meaning in SQL, and so cannot name a table or, unquoted, a field.
bool IsReservedWord(std::wstring_view word);

[[noreturn]] void ThrowInvalid(std::wstring_view reason);

}  // namespace kovu::sql
