#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "travexor/vrp/clustering/cluster_estimator.h"
#include "travexor/vrp/clustering/cluster_graph.h"
#include "travexor/vrp/clustering/cluster_node.h"

namespace VRP::General {

/// Cuts orders into clusters of nearby locations that each fit one route, along a spanning forest of their closeness.
class MST_clusterer {
 public:
  /// The context's route stands for all routes. Only the first quantity counts, and none if capacities are ignored.
  MST_clusterer(const Sequencing_context& context, bool ignore_capacities);

  /// Orders at a location that is cut off from all others are left out, unless every location is.
  Status run(std::span<const Order* const> orders, Cluster_sequence& sequence);

  std::wstring get_diagnostics() const;

 private:
  void build_cluster_nodes(Cluster_sequence& sequence);
  Cluster_node take_chunk(std::span<const Order* const> orders) const;
  void link_nodes(const Cluster_graph& graph);

  Sequencing_context context_;
  bool ignore_capacities_;
  Cluster_estimator estimator_;
  std::vector<const Order*> orders_;  ///< By node, then ID.
  std::vector<Cluster_node> nodes_;   ///< By ID.
  int32_t component_count_ = -1;
};

}  // namespace VRP::General
