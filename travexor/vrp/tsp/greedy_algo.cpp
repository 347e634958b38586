/*
 * Builds a tour by taking edges from shortest to longest and keeping each one that still fits. An
 * edge fits if its nodes are free on the sides it uses and it neither closes a cycle nor joins the
 * route's ends too soon. Chosen edges are held twice: as links between neighbours, from which the
 * tour is read, and as fragments, which give the two ends of each path for the checks.
 */
#include "travexor/vrp/tsp/greedy_algo.h"

#include <algorithm>
#include <tuple>

namespace VRP::General::Simple_TSP {
namespace {

struct Edge {
  int32_t from;
  int32_t to;
  double time;
};

struct Link {
  int32_t predecessor = no_node;
  int32_t successor = no_node;
};

/// A path of chosen edges.
struct Fragment {
  int32_t first;
  int32_t last;
};

/// The edges that a tour may use. Those with a negative or undefined time are never chosen, and so left out.
std::vector<Edge> build_edges(const Sequencing_context& context, std::span<const int32_t> nodes) {
  std::vector<Edge> edges;
  // Each of n nodes has up to n - 1 edges to the others and one to each end of the route, so 3
  // nodes need at most 12.
  edges.reserve(nodes.size() * (nodes.size() + 1));
  const auto add = [&](int32_t from, int32_t to) {
    if (from == no_node || to == no_node || from == to) return;
    // The comparison is also false for an undefined time, which would otherwise upset the sort.
    if (const double time = context.time(from, to); time >= 0) edges.push_back({from, to, time});
  };
  for (const int32_t node : nodes) {
    add(context.start_node(), node);
    for (const int32_t other : nodes) add(node, other);
    add(node, context.end_node());
  }
  return edges;
}

bool edge_less(const Sequencing_context& context, const Edge& a, const Edge& b) {
  if (a.time != b.time) return a.time < b.time;
  const auto tie_break = [&](const Edge& edge) {
    // Among equal times, the edge that leaves from nearer the start and arrives nearer the end
    // goes first. The node numbers settle what remains, so the result does not depend on the order
    // of the input.
    return std::tuple(context.time(context.start_node(), edge.from), context.time(edge.to, context.end_node()),
                      edge.from, edge.to);
  };
  return tie_break(a) < tie_break(b);
}

/// Fragments that grow together into the tour. The route's start and end may be one and the same node.
class Edge_matching {
 public:
  Edge_matching(const Sequencing_context& context, size_t node_count)
      : start_(context.start_node()),
        end_(context.end_node()),
        needed_(static_cast<int>(node_count) + 1 - (start_ == no_node) - (end_ == no_node)),
        links_(context.slot_count()) {}

  void select_edges(std::span<const Edge> sorted_edges) {
    for (const Edge& edge : sorted_edges) {
      if (needed_ <= 0) return;
      // Each node gets one successor and one predecessor at most. If start and end are the same
      // node, the start uses its successor and the end its predecessor, so one link serves both.
      if (link(edge.from).successor == no_node && link(edge.to).predecessor == no_node) try_edge(edge);
    }
  }

  /// The first fragment between the route's ends; it is the only one unless edges were lacking.
  Tour tour() {
    Tour tour{start_};
    if (!fragments_.empty()) {
      const Fragment& path = fragments_.front();
      // The start is already in the tour, so a path that begins there is read from its second
      // node.
      int32_t node = path.first == start_ ? link(start_).successor : path.first;
      for (; node != no_node && node != end_; node = link(node).successor) tour.push_back(node);
    }
    tour.push_back(end_);
    return tour;
  }

 private:
  Link& link(int32_t node) { return links_[Sequencing_context::slot(node)]; }

  Fragment* find(int32_t Fragment::*side, int32_t node) {
    const auto found = std::ranges::find(fragments_, node, side);
    return found == fragments_.end() ? nullptr : &*found;
  }

  void try_edge(const Edge& edge) {
    // Nothing is looked up before the start or after the end. If both are one node, the lookup
    // could otherwise find the path that arrives at the end and extend it.
    Fragment* before = edge.from == start_ ? nullptr : find(&Fragment::last, edge.from);
    Fragment* after = edge.to == end_ ? nullptr : find(&Fragment::first, edge.to);
    const Fragment joined{before ? before->first : edge.from, after ? after->last : edge.to};
    const bool closes_cycle = before && before == after;
    // With 3 nodes, 4 edges are needed. After start to a, the edge from a to the end is refused,
    // as it would shut out the other two nodes; only the last edge may complete the path.
    const bool finishes_early = needed_ > 1 && joined.first == start_ && joined.last == end_;
    if (closes_cycle || finishes_early) return;

    if (before || after) {
      *(before ? before : after) = joined;
    } else {
      fragments_.push_back(joined);
    }
    // The joined path is in `before`, so the slot of `after` is filled with the last fragment.
    // This also works if `before` is the last one, because it was updated first.
    if (before && after) {
      *after = fragments_.back();
      fragments_.pop_back();
    }
    link(edge.from).successor = edge.to;
    link(edge.to).predecessor = edge.from;
    --needed_;
  }

  int32_t start_;
  int32_t end_;
  int needed_;
  std::vector<Link> links_;
  std::vector<Fragment> fragments_;
};

}  // namespace

double Greedy_algo::build_tour(std::span<const int32_t> nodes, Tour& tour) const {
  std::vector<Edge> edges = build_edges(context(), nodes);
  // `select_edges` relies on this order: it never takes back an edge it has chosen.
  std::ranges::sort(edges, [&](const Edge& a, const Edge& b) { return edge_less(context(), a, b); });
  Edge_matching matching(context(), nodes.size());
  matching.select_edges(edges);
  tour = matching.tour();
  return context().tour_travel_time(tour);
}

}  // namespace VRP::General::Simple_TSP
