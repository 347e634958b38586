#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/store/field.h"

namespace kovu {

namespace expr {
struct Node;
}

/// A where clause: one read-only expression over columns.
///
/// It has comparisons, AND, OR, NOT, IS NULL, IN with a list of constants, BETWEEN, LIKE with ESCAPE, + - * / % ||, and
/// UPPER, LOWER, TRIM, LENGTH, SUBSTRING, ABS and COALESCE. Texts stand in single quotes and names may stand in double
/// quotes or brackets. A date is DATE '2024-05-17', TIMESTAMP '2024-05-17 08:30:00' or TIME '08:30', or plain text
/// where it is compared with a date column. Values convert and compare as in SQLite: = minds case, and LIKE does not.
class SqlQuery {
 public:
  /// Throws store_error::kInvalidSql for anything else.
  explicit SqlQuery(std::wstring_view clause);

  /// The columns that the clause reads, each once, as they are first written.
  const std::vector<std::wstring>& QueryExpressionColumns() const { return columns_; }
  /// One type for each of those columns. Call it once, before Matches.
  void SetColumnTypes(std::span<const FieldType> types);
  /// Takes one value for each column. A result of null is no match.
  bool Matches(std::span<const Variant> values) const;

  const expr::Node& Tree() const { return *tree_; }

 private:
  std::vector<std::wstring> columns_;
  std::shared_ptr<expr::Node> tree_;
};

/// A text as a constant of a where clause, quotes included.
std::wstring SqlText(std::wstring_view text);
/// A field's name as a where clause takes it, whatever it holds.
std::wstring SqlName(std::wstring_view name);

}  // namespace kovu
