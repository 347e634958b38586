#pragma once

#include "platform/store/table.h"

namespace kovu {

class TableCursor;

/// Reads rows by their IDs, one at a time, without the cost of a search for each. It recycles as a Cursor does.
class RandomAccessCursor {
 public:
  /// `fields` as in a QueryFilter.
  explicit RandomAccessCursor(Table& table, std::wstring_view fields = L"*");

  /// Null if there is no such row.
  Ref<Row> Find(int64_t id);
  /// Throws store_error::kRowNotFound.
  Ref<Row> Get(int64_t id);
  const Fields& GetFields() const;

 private:
  Ref<Table> table_;
  Ref<TableCursor> rows_;
};

}  // namespace kovu
