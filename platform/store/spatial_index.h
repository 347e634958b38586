#pragma once

#include "platform/store/table.h"

namespace kovu {

/// Whether searches by shape or envelope are served by an index rather than by reading every row.
inline bool HasSpatialIndex(Table& table) {
  struct BackEnd : Table {
    using Table::SearchIndex;
  };
  return table.IsFeatureClass() && (table.*&BackEnd::SearchIndex)(Envelope{0, 0, 0, 0}).has_value();
}

}  // namespace kovu
