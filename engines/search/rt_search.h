#pragma once

#include <optional>
#include <span>

#include "engines/search/graph_search.h"
#include "engines/search/search_time.h"
#include "engines/search/traversal_result.h"

namespace kovu::rz {

/// Finds the legs of a route.
class Rt_search : public Graph_search {
 public:
  using Graph_search::Graph_search;

  /// The best path from any of the origins to any of the destinations, or nothing when there is none. `solve_legs` is
  /// the number of legs of the whole solve that this one is one of, 0 when it stands alone; a solve of enough legs
  /// customizes the hierarchy where it serves, and its legs then take it.
  std::optional<Traversal_result> search(std::span<const Search_location> origins,
                                         std::span<const Search_location> destinations, Search_time time = {},
                                         size_t solve_legs = 0);

  /// Customizes the hierarchy ahead of a solve that stands for this many plain searches at this time, where it serves
  /// and the count pays for it. The solve's searches over the same travel mode then take it, on this object and on
  /// others, each still searching plainly where its own time of day or road closures keep the hierarchy out.
  bool customize_for(size_t solve_searches, Search_time time = {});

  /// Whether a leg may take another path or cost at another time of day.
  bool depends_on_time();
};

}  // namespace kovu::rz
