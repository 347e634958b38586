#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/sql/value.h"

namespace kovu::sql {

enum class Operator {
  kLiteral,
  kColumn,
  kCall,
  kOr,
  kAnd,
  kNot,
  kIsNull,
  kIn,
  kBetween,
  kLike,
  kEqual,
  kNotEqual,
  kLess,
  kLessOrEqual,
  kGreater,
  kGreaterOrEqual,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kRemainder,
  kConcatenate,
};

/// A node of a parsed where clause. AND and OR take any number of operands, so a long clause makes a shallow tree.
struct Expression {
  Operator op = Operator::kLiteral;
  std::vector<Expression> operands = {};
  /// A literal's value, or the escape character of LIKE as a number.
  Value value = {};
  /// The members of an IN list; sorted once the clause is bound.
  std::vector<Value> members = {};
  /// A column's place in the clause's list of columns.
  size_t column = 0;
  Affinity affinity = Affinity::kNone;
  const Function* function = nullptr;
  int height = 1;
};

/// How a column's values take part in a clause. A date is an OLE date; shapes and blobs are only null or not.
enum class ColumnKind { kNumber, kText, kDate, kOpaque };

/// Parses one read-only expression and appends the names it reads to `columns`, each once. Anything else throws.
Expression Parse(std::wstring_view clause, std::vector<std::wstring>& columns);

/// Fits a parsed clause to the kinds of its columns. Evaluate and ToSqlite need a bound clause.
void Bind(Expression& expression, std::span<const ColumnKind> kinds);

Value Evaluate(const Expression& expression, std::span<const Value> columns);
bool IsTrue(const Value& value);

/// The prefix under which SQLite knows each of Functions().
constexpr std::string_view kFunctionPrefix = "travexor_";

/// A clause in SQLite's dialect. Fractions are parameters, since SQLite does not read them back exactly from text.
struct SqliteText {
  std::string text;
  std::vector<double> parameters;
};

/// `columns` holds the SQL that reads each column. No part of the user's text is passed on as it was written.
SqliteText ToSqlite(const Expression& expression, std::span<const std::string> columns);

[[noreturn]] void ThrowInvalid(std::wstring_view reason);

}  // namespace kovu::sql
