#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engines/search/graph_search.h"
#include "engines/search/search_location.h"
#include "engines/search/search_time.h"

namespace kovu::rz {

class Search_tree;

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
  /// Where given, each facility's own limit, none above the search's. A point then goes to the facility that reaches
  /// it at the least cost among those that reach it within their own limits.
  std::span<const ImpedanceUnits> limits;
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
/// Facilities with limits of their own are searched in one tree for each limit, the trees side by side in order of
/// cost: a facility that gets somewhere first but may go no further does not keep the others from going on.
///
/// The parts of an edge lie side by side. An edge is finished once the search has gone past the cost at which some
/// way leaves it whole, within the limit: nothing that follows can reach any of it for less. Edges come in the order
/// they are finished in; those that only the search's end finishes, such as those that the limit cuts, come last, in
/// the order first reached. Neither the threads nor the batches change the order.
class Sa_search : public Graph_search {
 public:
  /// `huge_pages` as for every tree of the search; `once_long` suits an object made for one run.
  Sa_search(tn::View view, int32_t impedance_id, Cancel cancel = {}, Huge_pages huge_pages = Huge_pages::at_once);
  ~Sa_search();

  std::vector<ServiceAreaEdge> run(std::span<const Search_location> facilities, ImpedanceUnits limit,
                                   const ServiceAreaSearchSettings& settings = {});

 private:
  /// The trees of the second and further limits, in each direction, kept for the next run.
  Search_tree& tree_of_limit(size_t k, bool forward);

  Cancel cancel_;
  Huge_pages huge_pages_;
  std::vector<std::unique_ptr<Search_tree>> more_trees_[2];
};

}  // namespace kovu::rz
