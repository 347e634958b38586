#pragma once

#include <span>

#include "travexor/vrp/clustering/cluster_cut.h"
#include "travexor/vrp/clustering/cluster_graph.h"

namespace VRP::General {

/// Writes a finished clustering into the log folder as edges.txt, mst_edges.txt, rn_edges.txt and nodes.txt.
/// A file that cannot be created is skipped.
void write_cluster_files(const Sequencing_context& context, std::span<const Cluster_node> nodes,
                         const Cluster_graph& graph, std::span<const Touching_pair> cut_pairs);

}  // namespace VRP::General
