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
  /// The IDs of the first and the last row inserted since RZSolverOutput::MarkRoute; -1 before the first.
  int64_t first_since_mark = -1;
  int64_t last_since_mark = -1;

  int32_t Insert() {
    const int64_t id = table->AppendRow(cells);
    if (first_since_mark < 0) first_since_mark = id;
    last_since_mark = id;
    return static_cast<int32_t>(id);
  }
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
