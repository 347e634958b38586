/*
 * Tests rows against a parsed where clause. The constructor keeps the clause's field names, and
 * their order is the order in which SetColumnTypes takes types and Matches takes values.
 * SetColumnTypes binds the tree in place, and copies of a query share that tree, so it belongs
 * before any matching.
 */
#include "platform/store/sql_query.h"

#include <cmath>

#include "platform/framework/text.h"
#include "platform/store/iso_date.h"
#include "platform/store/sql/expression.h"

namespace kovu {
namespace {

sql::ColumnKind KindOf(FieldType type) {
  switch (type) {
    case FieldType::kString:
    case FieldType::kGuid:
      return sql::ColumnKind::kText;
    case FieldType::kDate:
    case FieldType::kDateOnly:
    case FieldType::kTimeOnly:
    case FieldType::kTimestampOffset:
      return sql::ColumnKind::kDate;
    case FieldType::kGeometry:
    case FieldType::kBlob:
      return sql::ColumnKind::kOpaque;
    default:
      return sql::ColumnKind::kNumber;
  }
}

expr::Value ToSqlValue(const Variant& value) {
  if (!value.HasValue()) return {};
  if (value.IsInteger()) return value.ToInt64();
  // NaN becomes null, as an invalid date does below, so that neither is compared as a number.
  if (value.IsNumber()) return std::isnan(value.ToDouble()) ? expr::Value() : value.ToDouble();
  if (value.IsText()) return std::wstring(value.Text());
  if (value.Type() == VT_BOOL) return int64_t{value.ToBool()};
  if (value.Type() == VT_DATE) return value.ToDate().IsValid() ? IsoDate{value.ToDate().days}.Instant() : expr::Value();
  if (const auto timestamp = As<TimestampOffset>(value.GetObject())) {
    return IsoDate{timestamp->Local().days, timestamp->OffsetMinutes()}.Instant();
  }
  // A shape or a blob, of which only null is asked.
  return int64_t{1};
}

}  // namespace

SqlQuery::SqlQuery(std::wstring_view clause) {
  expr::Tree tree = sql::Parse(clause);
  columns_ = std::move(tree.fields);
  tree_ = std::make_shared<expr::Node>(std::move(tree.root));
}

void SqlQuery::SetColumnTypes(std::span<const FieldType> types) {
  if (types.size() != columns_.size()) throw HrException(E_INVALIDARG);
  std::vector<sql::ColumnKind> kinds;
  for (const FieldType type : types) kinds.push_back(KindOf(type));
  sql::Bind(*tree_, kinds);
}

bool SqlQuery::Matches(std::span<const Variant> values) const {
  if (values.size() != columns_.size()) throw HrException(E_INVALIDARG);
  // Kept from row to row, so that its memory is reused. Each thread has its own, so calls on
  // several threads do not mix their values.
  thread_local std::vector<expr::Value> columns;
  columns.clear();
  for (const Variant& value : values) columns.push_back(ToSqlValue(value));
  return sql::Matches(*tree_, columns);
}

// Doubling the quotes keeps them part of the text: O'Neil becomes 'O''Neil'.
std::wstring SqlText(std::wstring_view text) { return L"'" + ReplaceAll(text, L"'", L"''") + L"'"; }
std::wstring SqlName(std::wstring_view name) { return L"\"" + ReplaceAll(name, L"\"", L"\"\"") + L"\""; }

}  // namespace kovu
