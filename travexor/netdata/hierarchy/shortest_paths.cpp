/*
 * Runs a Dijkstra search over the edges of a SearchGraph and can collect the edges of the paths it
 * finds. Labels wait in a heap; the cheapest is taken out, kept for its edge and expanded to the
 * edges that follow, where U-turn, turn and cost rules decide whether and at what cost they are
 * entered. The kept labels link back through their predecessors, which both turn matching and path
 * collection follow. Results stay in the SearchSpace, which must have been made for the same
 * graph.
 */
#include "travexor/netdata/hierarchy/shortest_paths.h"

#include <algorithm>
#include <boost/unordered/unordered_flat_map.hpp>

namespace kovu::hierarchy {
namespace {

// Reversed, because the standard heap functions bring the greatest element to the front.
constexpr auto kCheaperFirst = [](const SearchLabel& a, const SearchLabel& b) { return a.cost > b.cost; };

class EdgeSearch {
 public:
  EdgeSearch(const SearchGraph& graph, const SearchOptions& options, SearchSpace& space)
      : graph_(graph), options_(options), space_(space) {}

  void Run(int32_t source) {
    space_.heap.clear();
    std::ranges::fill(space_.junction_costs, DBL_MAX);
    std::ranges::fill(space_.edge_labels, SearchLabel{});
    Push(StartLabel(source));
    while (!space_.heap.empty()) {
      std::ranges::pop_heap(space_.heap, kCheaperFirst);
      const SearchLabel label = space_.heap.back();
      space_.heap.pop_back();
      if (label.edge >= 0) {
        SearchLabel& kept = space_.edge_labels[static_cast<size_t>(label.edge)];
        // An edge may wait in the heap several times. If it was pushed at 9 and then at 7, the 7
        // comes out first and is kept, and the 9 is dropped here.
        if (label.cost >= kept.cost) continue;
        kept = label;
      }
      // An outside end has no adjacency list, so the search stops there, but its label is already
      // kept and can end a collected path.
      if (label.junction < 0) continue;
      double& reached = space_.junction_costs[static_cast<size_t>(label.junction)];
      if (reached > label.cost) reached = label.cost;
      Expand(label);
    }
  }

  /// The cheapest label that arrives at each target, the lowest edge index of equals, and the path back from it.
  void CollectPaths(std::span<const int32_t> targets, EdgeSet& paths) const {
    struct Best {
      int32_t edge = kNoSearchIndex;
      double cost = DBL_MAX;
    };
    boost::unordered_flat_map<int32_t, Best> best;
    for (const int32_t target : targets) best.try_emplace(target);
    for (size_t e = 0; e < space_.edge_labels.size(); ++e) {
      const SearchLabel& label = space_.edge_labels[e];
      if (label.edge < 0) continue;
      const auto found = best.find(label.junction);
      if (found != best.end() && label.cost < found->second.cost) found->second = {static_cast<int32_t>(e), label.cost};
    }
    for (const int32_t target : targets) {
      for (int32_t e = best[target].edge; e >= 0; e = space_.edge_labels[static_cast<size_t>(e)].predecessor) {
        const DirectedEdgeId id = graph_.edge_ids[static_cast<size_t>(e)];
        paths.insert(id);
        paths.insert(TwinOf(id));
      }
    }
  }

 private:
  // Each outside number belongs to one end of one edge, so at most one edge matches. Without a
  // match, or in a backward search, a negative source gives a label that Run drops before
  // expanding.
  SearchLabel StartLabel(int32_t source) const {
    if (source < 0 && options_.forward) {
      for (size_t e = 0; e < graph_.edge_records.size(); ++e) {
        if (graph_.edge_records[e].from == source) return {graph_.edge_records[e].to, static_cast<int32_t>(e), -1, 0};
      }
    }
    return {source, kNoSearchIndex, kNoSearchIndex, 0};
  }

  void Push(const SearchLabel& label) {
    space_.heap.push_back(label);
    std::ranges::push_heap(space_.heap, kCheaperFirst);
  }

  void Expand(const SearchLabel& label) {
    const size_t mode = options_.travel_mode;
    for (int32_t next : graph_.adjacency[static_cast<size_t>(label.junction)]) {
      // Adjacency lists hold the edges that leave a junction; a backward search needs those that
      // arrive there, which are their twins.
      if (!options_.forward) next = graph_.twin_edge_index[static_cast<size_t>(next)];
      if (next < 0) continue;
      const int32_t twin = graph_.twin_edge_index[static_cast<size_t>(next)];
      // Without the test for twin >= 0, a missing twin (-1) would equal the -1 of a start label,
      // and the first step would be refused.
      if (!options_.u_turns_allowed && twin >= 0 && twin == label.edge) continue;
      double turn_cost = 0;
      if (options_.use_turns && !TurnCost(label, next, turn_cost)) continue;
      const SearchEdge& edge = graph_.edge_records[static_cast<size_t>(next)];
      if (edge.from == edge.to) continue;
      double cost = edge.costs[mode];
      // The stored cost is compared with kUnusable before the sign is dropped; -5 then counts as 5
      // unless negative costs block.
      if (cost == kUnusable || (options_.negative_cost_blocks && cost < 0)) continue;
      if (cost < 0) cost = -cost;
      double penalty = 0;
      const double mode_penalty = graph_.modes.transition_penalties[mode];
      if (options_.use_transition_penalty && label.edge >= 0 && mode_penalty > 0 &&
          graph_.edge_records[static_cast<size_t>(label.edge)].major_road != 0 && edge.major_road == 0) {
        penalty = mode_penalty;
      }
      // No part of the sum is negative, so the first label kept for an edge is its cheapest, and
      // its predecessor chain stays fixed for the rest of the run.
      const double total = cost + label.cost + turn_cost + penalty;
      if (total < space_.edge_labels[static_cast<size_t>(next)].cost) {
        Push({options_.forward ? edge.to : edge.from, next, label.edge, total});
      }
    }
  }

  /// False when a turn prohibits stepping onto `next` after the label's path.
  bool TurnCost(const SearchLabel& label, int32_t next, double& cost) const {
    const int32_t at = graph_.TurnJunctionIndex(graph_.junction_ids[static_cast<size_t>(label.junction)]);
    if (at == kNoSearchIndex) return true;
    // The first matching turn decides, and its cost falls due on the step onto its last edge; a
    // negative cost prohibits that step.
    for (const int32_t t : graph_.junction_turn_lists[static_cast<size_t>(at)]) {
      if (t < 0) continue;
      const SearchTurn& turn = graph_.turn_records[static_cast<size_t>(t)];
      if (turn.edges.empty() || turn.edges.back() != next) continue;
      if (!PathEndsWith(label.edge, turn.edges.first(turn.edges.size() - 1))) continue;
      cost = turn.costs[options_.travel_mode];
      return cost >= 0;
    }
    return true;
  }

  /// Whether the path that ends on `edge` ends with these edges.
  bool PathEndsWith(int32_t edge, std::span<const int32_t> before) const {
    // For the turn {3, 8, 5} and the next edge 5, the path must end on 8 with 3 as its
    // predecessor. Run stores a label before expanding it, so the chain can be read here.
    for (auto it = before.rbegin(); it != before.rend(); ++it) {
      if (edge < 0 || edge != *it) return false;
      edge = space_.edge_labels[static_cast<size_t>(edge)].predecessor;
    }
    return true;
  }

  const SearchGraph& graph_;
  const SearchOptions& options_;
  SearchSpace& space_;
};

}  // namespace

void SearchShortestPaths(const SearchGraph& graph, int32_t source, std::span<const int32_t> targets,
                         const SearchOptions& options, SearchSpace& space, EdgeSet* paths) {
  EdgeSearch search(graph, options, space);
  search.Run(source);
  if (paths == nullptr) return;
  search.CollectPaths(targets, *paths);
}

}  // namespace kovu::hierarchy
