/*
 * Builds the weighted edges between locations from distances. Each node rates its own neighbours,
 * and the ratings from both ends are then added up into one edge. That sum has to be complete
 * before the edges are sorted by weight, since the spanning forest takes them in that order.
 */
#include "travexor/vrp/clustering/cluster_graph.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <utility>

namespace VRP::General {
namespace {

/// The other weights of a node add up to 1, so nodes within the local radius always come first.
constexpr double kLocalWeight = 10;

struct Neighbor {
  // Infinite closeness serves as the mark of a node within the local radius.
  bool is_local() const { return std::isinf(closeness); }

  int index;
  double distance;
  double closeness;
};

/// All local neighbours of a node and the nearest others, closest first.
std::vector<Neighbor> nearest_neighbors(const Sequencing_context& context, std::span<const Cluster_node> nodes,
                                        int from) {
  std::vector<Neighbor> neighbors;
  for (int to = 0; to < std::ssize(nodes); ++to) {
    if (to == from) continue;
    const double distance = either_way(context, nodes[from].id, nodes[to].id, &Impedance::distance);
    if (std::isinf(distance)) continue;
    neighbors.push_back({to, distance, distance < context.settings->local_radius ? kInfinity : 1 / distance});
  }
  // The minimum count comes on top of the local ones: 3 local and a minimum of 5 ask for 8, cut to
  // 6 if only 6 can be reached.
  const auto wanted = std::ranges::count_if(neighbors, &Neighbor::is_local) + context.settings->nlist_min_count;
  const auto kept_end = neighbors.begin() + std::min(wanted, std::ssize(neighbors));
  // Negated closeness puts the closest first. Local neighbours all tie at infinity and so are
  // ordered by index, not by distance.
  std::ranges::partial_sort(neighbors, kept_end, {},
                            [](const Neighbor& neighbor) { return std::pair(-neighbor.closeness, neighbor.index); });
  neighbors.erase(kept_end, neighbors.end());
  return neighbors;
}

void build_neighbor_edges(const Sequencing_context& context, std::span<const Cluster_node> nodes, int from,
                          Cluster_graph& graph) {
  const std::vector<Neighbor> neighbors = nearest_neighbors(context, nodes, from);
  double total_closeness = 0;
  for (const Neighbor& neighbor : neighbors) {
    if (!neighbor.is_local()) total_closeness += neighbor.closeness;
  }
  for (auto to = neighbors.begin(); to != neighbors.end(); ++to) {
    // The lower index goes first, so that both ends of an edge produce the same pair and can be
    // merged.
    const Cluster_edge edge{std::min(from, to->index), std::max(from, to->index),
                            to->is_local() ? kLocalWeight : to->closeness / total_closeness};
    graph.edges.push_back(edge);
    const auto lies_between = [&](const Neighbor& nearer) {
      return either_way(context, nodes[nearer.index].id, nodes[to->index].id, &Impedance::distance) < to->distance;
    };
    // Neighbours before this one are no farther from the node. If one of them is also closer to
    // the target, the edge is dropped: with 10 to the target, a neighbour at 6 that is 7 from the
    // target rules it out.
    if (!to->is_local() && std::none_of(neighbors.begin(), to, lies_between)) graph.relative_edges.push_back(edge);
  }
}

/// Leaves the edges in order of their ends.
void merge_duplicate_edges(std::vector<Cluster_edge>& edges) {
  const auto ends = [](const Cluster_edge& edge) { return std::pair(edge.a, edge.b); };
  std::ranges::sort(edges, {}, ends);
  std::vector<Cluster_edge> merged;
  for (const Cluster_edge& edge : edges) {
    if (!merged.empty() && ends(merged.back()) == ends(edge)) {
      // Sorting has put equal ends side by side. Nodes that chose each other thus get a heavier
      // edge than a one-sided choice.
      merged.back().weight += edge.weight;
    } else {
      merged.push_back(edge);
    }
  }
  edges = std::move(merged);
}

/// Kruskal's algorithm.
std::vector<Cluster_edge> spanning_forest(size_t node_count, std::span<const Cluster_edge> sorted_edges) {
  std::vector<int> parents(node_count);
  std::iota(parents.begin(), parents.end(), 0);
  // Shortens the path on the way up by pointing nodes at their grandparents, which keeps later
  // searches short.
  const auto root = [&](int node) {
    while (parents[node] != node) node = parents[node] = parents[parents[node]];
    return node;
  };
  std::vector<Cluster_edge> forest;
  for (const Cluster_edge& edge : sorted_edges) {
    const int root_a = root(edge.a);
    const int root_b = root(edge.b);
    // Both ends are already in one tree, so the edge would close a cycle.
    if (root_a == root_b) continue;
    parents[root_b] = root_a;
    forest.push_back(edge);
  }
  return forest;
}

}  // namespace

Cluster_graph::Cluster_graph(const Sequencing_context& context, std::span<const Cluster_node> nodes) {
  for (int from = 0; from < std::ssize(nodes); ++from) build_neighbor_edges(context, nodes, from, *this);
  merge_duplicate_edges(edges);
  merge_duplicate_edges(relative_edges);
  std::ranges::stable_sort(edges, std::greater(), &Cluster_edge::weight);
  forest = spanning_forest(nodes.size(), edges);
}

double either_way(const Sequencing_context& context, int32_t a, int32_t b, double Impedance::*measure) {
  double least = kInfinity;
  for (const Impedance& leg : {context.leg(a, b), context.leg(b, a)}) {
    // A negative time or distance rules a direction out: 12 one way and -1 the other give 12.
    if (leg.time >= 0 && leg.distance >= 0) least = std::min(least, leg.*measure);
  }
  return least;
}

}  // namespace VRP::General
