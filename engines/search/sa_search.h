#pragma once

#include <functional>
#include <span>
#include <vector>

#include "engines/search/graph_search.h"
#include "engines/search/search_location.h"
#include "engines/search/search_time.h"

namespace kovu::rz {

/// A stretch of one arc that a service area reaches, from one facility, in the direction of travel. Costs grow in
/// the search's order: away from the facilities `from` comes first along the arc, toward them `to` does.
struct ServiceAreaEdge {
  Arc arc;
  double from;  ///< Fractions along the arc.
  double to;
  ImpedanceUnits from_cost;
  ImpedanceUnits to_cost;
  uint32_t facility;  ///< Its index in the list given.
  /// For each attribute to accumulate, its total at `from` and at `to`.
  std::vector<AttributeUnits> totals;
};

/// What a service-area search is given beside its facilities and its limit.
struct ServiceAreaSearchSettings {
  /// Away from the facilities, or toward them.
  bool from_facility = true;
  /// Of the travel's start or end, whichever way it goes.
  Search_time time;
  /// Further cost attributes added up along the way to each part's ends.
  std::span<const int32_t> accumulate;
  /// Threads that may share the work of cutting into parts the edges that only the search's end finishes.
  int threads = 1;
  /// Where given, the parts are handed to it while the search goes on, a batch at a time and in their order, on the
  /// searching thread; the search then gives none itself.
  std::function<void(std::vector<ServiceAreaEdge>)> take;
  /// Edges finished before a batch is handed over; more spread the handing thinner, fewer start sooner.
  size_t edges_to_a_batch = 4'096;
};

/// One search from (or toward) all facilities at once, within a cost limit, that follows every edge as far as the
/// limit lets it: an edge reached from both ends is split where the two costs meet, and one that holds a facility is
/// reached from that facility's place on it. Each point of the network within the limit lies on exactly one part,
/// that of the facility that reaches it at the least cost.
///
/// The parts of an edge lie side by side. An edge is finished once the search has gone past the cost at which some
/// way leaves it whole, within the limit: nothing that follows can reach any of it for less. Edges come in the order
/// they are finished in; those that only the search's end finishes, such as those that the limit cuts, come last, in
/// the order first reached. Neither the threads nor the batches change the order.
class Sa_search : public Graph_search {
 public:
  using Graph_search::Graph_search;

  std::vector<ServiceAreaEdge> run(std::span<const Search_location> facilities, ImpedanceUnits limit,
                                   const ServiceAreaSearchSettings& settings = {});
};

}  // namespace kovu::rz
