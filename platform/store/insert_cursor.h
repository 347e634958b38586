#pragma once

#include "platform/store/edit_scope.h"
#include "platform/store/table.h"

namespace kovu {

/// Inserts many rows in one transaction. They can be read back at once through the same workspace.
///
///     InsertCursor rows(*table);
///     for (const Stop& stop : stops) {
///       rows.buffer().Set(name, stop.name);
///       ids.push_back(rows.Insert());
///     }
///     rows.Flush();
///
/// The rows are also committed when the cursor goes, but only Flush reports a failure there and then.
class InsertCursor {
 public:
  explicit InsertCursor(Table& table) : table_(&table), buffer_(table.CreateRowBuffer()), batch_(table) {}

  Table& table() const { return *table_; }
  /// Starts with the default values and keeps its values from row to row.
  Row& buffer() const { return *buffer_; }

  int64_t Insert() { return Insert(*buffer_); }
  int64_t Insert(Row& buffer) { return table_->InsertInBatch(buffer, false); }
  /// Inserts under the ID that SetId gave the buffer.
  void InsertKeepingId(Row& buffer) { table_->InsertInBatch(buffer, true); }
  void Flush() { batch_.Flush(); }

 private:
  Ref<Table> table_;
  Ref<Row> buffer_;
  WriteBatch batch_;
};

}  // namespace kovu
