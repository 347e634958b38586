/*
 * Sorts the rows of a cursor in memory by one or more fields. The callback, if there is one, is
 * asked first about each pair of values, and CompareValues decides what it leaves open.
 */
#include "platform/store/table_sort.h"

#include <algorithm>

#include "platform/framework/text.h"

namespace kovu {
namespace {

template <class T>
int Sign(const T& a, const T& b) {
  return (a > b) - (a < b);
}

/// Both values are of one field, and so of one type.
int CompareValues(const Variant& a, const Variant& b, bool case_sensitive) {
  // False sorts before true, so null comes before a value, and two nulls are equal.
  if (!a.HasValue() || !b.HasValue()) return Sign(a.HasValue(), b.HasValue());
  if (a.IsText()) return case_sensitive ? Sign(a.Text(), b.Text()) : CompareNoCase(a.Text(), b.Text());
  if (a.IsInteger()) return Sign(a.ToInt64(), b.ToInt64());
  if (a.Type() == VT_DATE || a.IsNumber()) return Sign(a.ToDouble(), b.ToDouble());
  // Timestamps compare by their moment in UTC, whatever their offsets. Other objects, such as
  // shapes, count as equal.
  const auto first = As<TimestampOffset>(a.GetObject());
  return first ? Sign(first->Utc(), Require<TimestampOffset>(b.GetObject())->Utc()) : 0;
}

}  // namespace

Ref<Cursor> SortRows(Cursor& rows, const std::vector<SortField>& fields, ITableSortCallBack* callback) {
  std::vector<int> indexes;
  for (const SortField& field : fields) indexes.push_back(rows.GetFields().IndexOf(field.name));
  std::vector<Ref<Row>> sorted;
  // Holding the row keeps a recycling cursor such as TableCursor from filling it again with the
  // next one.
  for (Row& row : rows) sorted.push_back(&row);

  std::ranges::stable_sort(sorted, [&](const Ref<Row>& a, const Ref<Row>& b) {
    for (int key = 0; key < std::ssize(fields); ++key) {
      const Variant& first = a->Value(indexes[key]);
      const Variant& second = b->Value(indexes[key]);
      int order = callback ? callback->Compare(first, second, indexes[key], key) : ITableSortCallBack::kUsualOrder;
      if (order == ITableSortCallBack::kUsualOrder) order = CompareValues(first, second, fields[key].case_sensitive);
      // For a descending key the answer is turned round, so nulls come last there. Equal values go
      // on to the next key.
      if (order != 0) return (order < 0) == fields[key].ascending;
    }
    return false;
  });
  return MakeCursor(rows.GetFields(), std::move(sorted));
}

}  // namespace kovu
