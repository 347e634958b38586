#pragma once

#include <span>
#include <vector>

#include "engines/search/graph_search.h"
#include "engines/search/search_location.h"
#include "engines/search/search_time.h"

namespace kovu::rz {

struct Sa_settings {
  /// Away from the facilities, or toward them.
  bool from_facility = true;
  /// Of the travel's start or end, whichever way it goes.
  Search_time time;
  /// Further cost attributes added up along the way to each part's ends.
  std::span<const int32_t> accumulate;
  /// Threads that may share the work of cutting the edges into parts, once the search is done.
  int threads = 1;
};

/// A stretch of one arc that a service area reaches, from one facility, in the direction of travel. Costs grow in
/// the search's order: away from the facilities `from` comes first along the arc, toward them `to` does.
struct Sa_edge_part {
  Arc arc;
  double from;  ///< Fractions along the arc.
  double to;
  ImpedanceUnits from_cost;
  ImpedanceUnits to_cost;
  uint32_t facility;  ///< Its index in the list given.
  /// For each attribute to accumulate, its total at `from` and at `to`.
  std::vector<AttributeUnits> totals;
};

/// One search from (or toward) all facilities at once, within a cost limit, that follows every edge as far as the
/// limit lets it: an edge reached from both ends is split where the two costs meet, and one that holds a facility is
/// reached from that facility's place on it. Each point of the network within the limit lies on exactly one part,
/// that of the facility that reaches it at the least cost.
class Sa_search : public Graph_search {
 public:
  using Graph_search::Graph_search;

  std::vector<Sa_edge_part> run(std::span<const Search_location> facilities, ImpedanceUnits limit,
                                const Sa_settings& settings = {});
};

}  // namespace kovu::rz
