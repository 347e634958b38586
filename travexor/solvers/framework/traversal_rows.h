#pragma once

#include <array>
#include <vector>

#include "platform/network/network_types.h"
#include "platform/store/insert_cursor.h"

namespace kovu {

/// The insert cursor of one element class, and the positions of the fields that a solver's output has added to it.
struct ElementRows {
  InsertCursor cursor;
  std::vector<int> attr_fields;
  std::vector<int> cumul_fields;
  std::vector<int> restriction_fields;
  int route_id_field = -1;

  int32_t Insert() { return static_cast<int32_t>(cursor.Insert()); }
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
