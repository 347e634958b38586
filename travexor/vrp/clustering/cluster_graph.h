#pragma once

#include <span>
#include <vector>

#include "travexor/vrp/clustering/cluster_node.h"
#include "travexor/vrp/tsp/sequencing_context.h"

namespace VRP::General {

/// Joins the nodes at two indexes, a < b. The closer they are, the greater the weight.
struct Cluster_edge {
  int a;
  int b;
  double weight;
};

/// The edges between the locations of a clustering.
struct Cluster_graph {
  /// The nodes are in order of ID.
  Cluster_graph(const Sequencing_context& context, std::span<const Cluster_node> nodes);

  std::vector<Cluster_edge> edges;           ///< From each node to its nearest, heaviest first.
  std::vector<Cluster_edge> forest;          ///< The spanning forest of greatest weight.
  std::vector<Cluster_edge> relative_edges;  ///< Between nodes with no nearer one in between: where clusters touch.
};

/// The lesser time or distance of the two directions between two nodes; infinite when neither can be driven.
double either_way(const Sequencing_context& context, int32_t a, int32_t b, double Impedance::*measure);

}  // namespace VRP::General
