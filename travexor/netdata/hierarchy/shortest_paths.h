#pragma once

#include <cfloat>
#include <span>
#include <vector>

#include "travexor/netdata/hierarchy/search_graph.h"

namespace kovu::hierarchy {

struct SearchOptions {
  size_t travel_mode = 0;
  bool forward = true;  ///< Against the edges' direction otherwise: costs are then those of reaching the source.
  bool u_turns_allowed = true;
  bool use_turns = false;
  bool negative_cost_blocks = false;  ///< Otherwise a restricted edge is traversed at the magnitude of its cost.
  bool use_transition_penalty = false;
};

struct SearchLabel {
  int32_t junction = kNoSearchIndex;
  int32_t edge = kNoSearchIndex;
  int32_t predecessor = kNoSearchIndex;
  double cost = DBL_MAX;
};

/// The work arrays of searches on one graph, kept between searches.
struct SearchSpace {
  std::vector<double> junction_costs;  ///< By junction index; DBL_MAX where the search did not reach.
  std::vector<SearchLabel> edge_labels;
  std::vector<SearchLabel> heap;

  explicit SearchSpace(const SearchGraph& graph)
      : junction_costs(graph.JunctionCount(), DBL_MAX), edge_labels(graph.EdgeCount()) {}
};

/// A one-to-all Dijkstra search labelled by edge, so that turns and U-turns can be minded. A negative source is an
/// outside end: a forward search then starts on the first edge that leaves it, without counting that edge's cost.
/// When `paths` is given, the edges of the best path to each target go into it, in both directions.
void SearchShortestPaths(const SearchGraph& graph, int32_t source, std::span<const int32_t> targets,
                         const SearchOptions& options, SearchSpace& space, EdgeSet* paths = nullptr);

}  // namespace kovu::hierarchy
