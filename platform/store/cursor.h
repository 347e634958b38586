#pragma once

#include <iterator>
#include <vector>

#include "platform/store/row.h"

namespace kovu {

/// Rows, one after another:
///
///     for (Row& row : table->Search({.where = L"Sequence > 0"})) total += row.Double(cost);
///
/// A table's cursor recycles its row object unless you still hold a Ref to it, so a kept row is never overwritten.
class Cursor : public Object {
 public:
  /// Null after the last row.
  virtual Ref<Row> Next() = 0;
  virtual const Fields& GetFields() const = 0;
  int FindField(std::wstring_view name) const { return GetFields().Find(name); }
};

/// A cursor over rows that are already at hand.
Ref<Cursor> MakeCursor(const Fields& fields, std::vector<Ref<Row>> rows);

/// The next row whose stored values can be read, passing over those that are damaged (DamagedRowError), as a build
/// passes over them. Null after the last row. Throws store_error::kStorage, naming the row, when the cursor throws
/// for a damaged row without moving past it.
Ref<Row> NextReadable(Cursor& cursor);

class CursorIterator {
 public:
  explicit CursorIterator(Cursor& cursor) : cursor_(&cursor), row_(cursor.Next()) {}

  Row& operator*() const { return *row_; }
  CursorIterator& operator++() {
    row_.reset();
    row_ = cursor_->Next();
    return *this;
  }
  bool operator==(std::default_sentinel_t) const { return row_.get() == nullptr; }

 private:
  Cursor* cursor_;
  Ref<Row> row_;
};

inline CursorIterator begin(Cursor& cursor) { return CursorIterator(cursor); }
inline CursorIterator begin(const Ref<Cursor>& cursor) { return CursorIterator(*cursor); }
inline std::default_sentinel_t end(Cursor&) { return {}; }
inline std::default_sentinel_t end(const Ref<Cursor>&) { return {}; }

}  // namespace kovu
