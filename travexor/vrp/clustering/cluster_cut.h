#pragma once

#include <span>
#include <utility>
#include <vector>

#include "travexor/vrp/clustering/cluster_estimator.h"
#include "travexor/vrp/clustering/cluster_node.h"

namespace VRP::General {

/// The ends of a relative neighbourhood edge, the lower ID first.
using Touching_pair = std::pair<Cluster_node*, Cluster_node*>;

/// The part of an oversized cluster that becomes a route.
struct Cluster_cut {
  std::vector<Cluster_node*> heads;  ///< One leaf, or one branch each of two leaves.
  std::vector<int32_t> tour;
  Touching_pair pair;  ///< Where the two branches touch; null for one leaf.
};

/// Chooses among the leaves of one node, and among touching branches of two of them, the part that fills a route best.
Cluster_cut choose_cluster_cut(Cluster_estimator& estimator, std::span<Cluster_node* const> leaves);

}  // namespace VRP::General
