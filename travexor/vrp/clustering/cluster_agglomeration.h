#pragma once

#include <span>
#include <vector>

#include "travexor/vrp/clustering/cluster_cut.h"
#include "travexor/vrp/clustering/cluster_estimator.h"
#include "travexor/vrp/clustering/cluster_node.h"

namespace VRP::General {

/// Merges the leaves of the spanning forest into their neighbours, bottom up, while one route can serve the result.
/// Each cluster that cannot grow, or part cut from one, is appended to the sequence as a route.
/// The nodes are in order of ID. Returns the pairs at which parts of two branches were joined into a route.
std::vector<Touching_pair> agglomerate_clusters(Cluster_estimator& estimator, std::span<Cluster_node> nodes,
                                                Cluster_sequence& sequence);

}  // namespace VRP::General
