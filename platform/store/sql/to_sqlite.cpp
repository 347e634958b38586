/*
 * Writes an expression tree as SQL text for SQLite in one recursive pass that appends to a single
 * result. Operators get parentheses of their own, so the meaning does not hang on SQLite's
 * precedence. A real leaves a ? in the text and its value in the parameter list at the same
 * moment, so the parameters have to be bound in the order of that list. Fields are replaced by the
 * SQL that the caller gives for their slot.
 */
#include <algorithm>

#include "platform/framework/text.h"
#include "platform/store/geopackage/sqlite.h"
#include "platform/store/sql/expression.h"

namespace kovu::sql {
namespace {

using enum expr::Op;
using expr::Node;
using expr::Value;

/// SQLite nests one level for each term of a chain and stops at 1,000, so long chains are written in groups.
constexpr size_t kTermsPerGroup = 20;

std::string_view InfixText(expr::Op op) {
  switch (op) {
    case kOr:
      return " OR ";
    case kAnd:
      return " AND ";
    case kLike:
      return " LIKE ";
    case kEqual:
      return " = ";
    case kNotEqual:
      return " <> ";
    case kLess:
      return " < ";
    case kLessOrEqual:
      return " <= ";
    case kGreater:
      return " > ";
    case kGreaterOrEqual:
      return " >= ";
    case kAdd:
      return " + ";
    case kSubtract:
      return " - ";
    case kMultiply:
      return " * ";
    case kDivide:
      return " / ";
    case kRemainder:
      return " % ";
    case kConcatenate:
      return " || ";
    default:
      return ", ";
  }
}

class Writer {
 public:
  explicit Writer(std::span<const std::string> columns) : columns_(columns) {}

  // Moves the result out, so it can be called just on a writer that is given up.
  SqliteText Finish() && { return std::move(sql_); }

  void Write(const Node& node) {
    if (node.op == kLiteral) return Write(node.value);
    // The slot is not checked against the number of columns, so the caller must supply SQL for
    // each slot used in the tree.
    if (node.op == kField) return Write(columns_[node.slot]);
    const auto& operands = node.operands;
    Write("(");
    switch (node.op) {
      case kNot:
        WriteAll("NOT ", operands[0]);
        break;
      case kIsNull:
        WriteAll(operands[0], " IS NULL");
        break;
      case kBetween:
        WriteAll(operands[0], " BETWEEN ", operands[1], " AND ", operands[2]);
        break;
      case kIn:
        WriteAll(operands[0], " IN ", node.members);
        break;
      case kCall:
        // With the prefix, UPPER calls the function registered under the prefixed name and not
        // SQLite's own UPPER, which may give other results.
        WriteAll(std::string(kFunctionPrefix) + ToUtf8(node.function->name), operands);
        break;
      default:
        WriteChain(operands, InfixText(node.op));
    }
    // ESCAPE belongs to the LIKE before it, so it must be written before the closing parenthesis.
    // The character is stored as an integer and goes out as a quoted text of length one.
    if (node.op == kLike && !expr::IsNull(node.value)) {
      WriteAll(" ESCAPE ", Value(std::wstring(1, static_cast<wchar_t>(expr::ToInteger(node.value)))));
    }
    Write(")");
  }

 private:
  void Write(std::string_view text) { sql_.text += text; }
  void Write(const std::string& text) { sql_.text += text; }
  void Write(const char* text) { sql_.text += text; }

  void Write(const Value& value) {
    if (const auto* real = std::get_if<double>(&value)) {
      sql_.parameters.push_back(*real);
      Write("?");
    } else if (expr::IsText(value)) {
      // Quoting keeps a quotation mark inside the text from ending the SQL literal.
      Write(sqlite::QuoteText(expr::ToText(value)));
    } else {
      Write(expr::IsNull(value) ? "NULL" : std::to_string(expr::ToInteger(value)));
    }
  }

  template <class Item>
  void Write(const std::vector<Item>& list) {
    Write("(");
    // The first item is known by its address, which spares a counter. An empty list becomes (),
    // which SQLite accepts after IN.
    for (const Item& item : list) WriteAll(&item == list.data() ? "" : ", ", item);
    Write(")");
  }

  template <class... Pieces>
  void WriteAll(const Pieces&... pieces) {
    (Write(pieces), ...);
  }

  // Splits the terms into at most kTermsPerGroup groups and writes each group the same way. For 45
  // terms the group size is 3, so 15 groups of 3 are joined, about 17 levels deep instead of 45.
  // Grouping does not change the result of AND and OR, and operators with two operands have a
  // group size of 1 and are written plainly.
  void WriteChain(std::span<const Node> terms, std::string_view infix) {
    const size_t group = (terms.size() + kTermsPerGroup - 1) / kTermsPerGroup;
    for (size_t first = 0; first < terms.size(); first += group) {
      if (first > 0) Write(infix);
      if (group == 1) {
        Write(terms[first]);
        continue;
      }
      Write("(");
      // The last group can be smaller: 50 terms make 16 groups of 3 and one of 2.
      WriteChain(terms.subspan(first, std::min(group, terms.size() - first)), infix);
      Write(")");
    }
  }

  // A view, so the caller's strings must outlive the writer.
  std::span<const std::string> columns_;
  SqliteText sql_;
};

}  // namespace

SqliteText ToSqlite(const Node& root, std::span<const std::string> columns) {
  Writer writer(columns);
  writer.Write(root);
  return std::move(writer).Finish();
}

}  // namespace kovu::sql
