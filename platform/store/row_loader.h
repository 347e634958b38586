#pragma once

#include <vector>

#include "platform/store/edit_scope.h"
#include "platform/store/table.h"

namespace kovu {

/// Appends many rows in one transaction for a writer that needs neither their IDs nor to read them back before the end,
/// such as a solver's output. The rows wait and are written a group at a time, which a database does several times
/// faster than one by one. They are all stored when Flush returns; rows still waiting when the loader goes without a
/// Flush are dropped, as a failed write drops its output.
///
///     RowLoader rows(*table);
///     for (const Pair& pair : pairs) {
///       rows.buffer().Set(cost, pair.cost);
///       rows.Insert();
///     }
///     rows.Flush();
class RowLoader {
 public:
  explicit RowLoader(Table& table);
  RowLoader(const RowLoader&) = delete;

  Table& table() const { return *table_; }
  /// Starts with the default values and keeps its values from row to row.
  Row& buffer() const { return *buffer_; }

  /// Queues a copy of the buffer.
  void Insert();
  /// Queues a copy of the buffer's values with this shape, which the loader keeps as it is: a writer that makes a new
  /// shape for each row spares the copy. Null for a row without a shape.
  void Insert(Ref<Geometry> shape);
  /// Writes the rows that wait, and commits unless an edit session is open.
  void Flush();

 private:
  void WriteWaiting();

  Ref<Table> table_;
  Ref<Row> buffer_;
  std::vector<Ref<Row>> waiting_;
  size_t waiting_count_ = 0;
  WriteBatch batch_;
};

}  // namespace kovu
