#pragma once

#include <span>
#include <vector>

#include "platform/store/table.h"

namespace kovu {

/// Some rows of a table, by their IDs.
class SelectionSet final : public Object {
 public:
  explicit SelectionSet(Table& table, std::span<const int64_t> ids = {}) : table_(&table) { Add(ids); }

  Table& GetTable() const { return *table_; }
  /// Ascending, each once.
  const std::vector<int64_t>& Ids() const { return ids_; }
  bool Contains(int64_t id) const;
  void Add(std::span<const int64_t> ids);

  /// The selected rows that also pass the filter.
  Ref<Cursor> Search(QueryFilter filter = {}) const;

 private:
  Ref<Table> table_;
  std::vector<int64_t> ids_;
};

}  // namespace kovu
