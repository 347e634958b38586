#pragma once

#include <array>
#include <vector>

#include "platform/network/network_types.h"
#include "platform/store/edit_scope.h"
#include "platform/store/memory/in_memory_class_base.h"
#include "platform/store/memory/packed_row.h"

namespace kovu {

/// The cells of the next row of one element class, and the positions of the fields that a solver's output has added to
/// it. A solve writes tens of thousands of such rows, and the cells spare each of them a Row.
struct ElementRows {
  explicit ElementRows(InMemoryClassBase& table) : table(&table), cells(*table.GetFields()), batch(table) {}

  Ref<InMemoryClassBase> table;
  /// Keep their values from row to row.
  memory::RowCells cells;
  WriteBatch batch;
  std::vector<int> attr_fields;
  std::vector<int> cumul_fields;
  std::vector<int> restriction_fields;
  int route_id_field = -1;

  int32_t Insert() { return static_cast<int32_t>(table->AppendRow(cells)); }
};

/// Those of the junctions, the edges and the turns.
class TraversalRows {
 public:
  TraversalRows(ElementRows junctions, ElementRows edges, ElementRows turns)
      : rows_{std::move(junctions), std::move(edges), std::move(turns)} {}

  ElementRows& Of(ElementType type) { return rows_[static_cast<size_t>(type) - 1]; }

 private:
  std::array<ElementRows, 3> rows_;
};

}  // namespace kovu
