#pragma once

#include "platform/store/cursor.h"
#include "platform/store/errors.h"
#include "platform/store/table.h"

namespace kovu::test {

/// Gives the first row of a table, and then fails as a broken store does.
class BrokenCursor final : public Cursor {
 public:
  explicit BrokenCursor(Table& table) : table_(&table) {}
  Ref<Row> Next() override { return ++calls_ == 1 ? table_->GetRow(1) : throw HrException(store_error::kStorage); }
  const Fields& GetFields() const override { return *table_->GetFields(); }

 private:
  Ref<Table> table_;
  int calls_ = 0;
};

}  // namespace kovu::test
