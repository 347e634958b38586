#pragma once

#include "engines/search/hierarchy_use.h"
#include "engines/search/target_search.h"

namespace kovu::rz {

/// All that one thread needs to search a view in either direction. Its parts point at each other, so it stays put.
struct Search_space {
  Search_space(tn::View view, int32_t impedance_id, Cancel cancel, Huge_pages huge_pages = Huge_pages::at_once)
      : model(std::move(view), impedance_id),
        forward(model, true, cancel, metrics, huge_pages),
        backward(model, false, cancel, metrics, huge_pages),
        hierarchy(metrics, cancel) {}

  Metrics metrics;
  Cost_model model;
  Search_tree forward;
  Search_tree backward;
  Target_search to_destinations{forward};
  Target_search to_origins{backward};
  /// Answers instead where it serves.
  Hierarchy_searches hierarchy;
};

}  // namespace kovu::rz
