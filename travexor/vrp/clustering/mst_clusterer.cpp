/*
 * Turns a set of orders into one flat sequence of clusters. The orders are sorted by node and each
 * location's orders are cut into chunks that a route can carry. A chunk that fills a route goes
 * straight to the sequence, so these come before the clusters that agglomeration adds. The chunks
 * left over become the nodes of a graph, are linked along its edges, and are then merged with the
 * help of the estimator.
 */
#include "travexor/vrp/clustering/mst_clusterer.h"

#include <utility>

#include "travexor/base/diagnostics_record.h"
#include "travexor/vrp/clustering/cluster_agglomeration.h"
#include "travexor/vrp/clustering/cluster_dump.h"
#include "travexor/vrp/tsp/orders_by_node.h"

namespace VRP::General {
namespace {

constexpr wchar_t kComponent[] = L"MST_Clustering";

// The null closes the cluster, which keeps it apart from the next one in the flat sequence.
void append_route(const Cluster_node& node, Cluster_sequence& sequence) {
  sequence.insert(sequence.end(), node.orders.begin(), node.orders.end());
  sequence.push_back(nullptr);
}

// The quantity limit of 0 goes with the quantity of 0 that take_chunk counts when capacities are
// ignored, so the two must change together.
Cluster_limits limits_of(const Route& route, bool ignore_capacities) {
  return {route.max_order_count, ignore_capacities ? 0 : route.capacities[0], route.workday.max_total_time.value};
}

}  // namespace

MST_clusterer::MST_clusterer(const Sequencing_context& context, bool ignore_capacities)
    : context_(context),
      ignore_capacities_(ignore_capacities),
      estimator_(context, limits_of(*context.route, ignore_capacities)) {}

Status MST_clusterer::run(std::span<const Order* const> orders, Cluster_sequence& sequence) {
  sequence.clear();
  // The nodes hold spans into orders_, so it must not change while they are in use.
  orders_ = sorted_by_node(orders);
  build_cluster_nodes(sequence);

  const Cluster_graph graph(context_, nodes_);
  // Without edges nothing can be merged, and every node becomes a cluster of its own.
  if (graph.edges.empty()) {
    for (const Cluster_node& node : nodes_) append_route(node, sequence);
    return Status::kOk;
  }
  // A forest has one edge fewer than nodes in each tree: 10 nodes with 7 forest edges make 3
  // components.
  component_count_ = static_cast<int32_t>(nodes_.size() - graph.forest.size());
  link_nodes(graph);

  // On failure the sequence may already hold the chunks that filled whole routes.
  if (const Status status = estimator_.prepare(); status != Status::kOk) return status;
  const std::vector<Touching_pair> cut_pairs = agglomerate_clusters(estimator_, nodes_, sequence);
  if (context_.settings->diagnostic_level > 3) write_cluster_files(context_, nodes_, graph, cut_pairs);
  return Status::kOk;
}

/// A location with more orders than a route can take fills whole routes first; only the rest is clustered.
void MST_clusterer::build_cluster_nodes(Cluster_sequence& sequence) {
  nodes_.clear();
  for (std::span<const Order* const> rest = orders_; !rest.empty();) {
    Cluster_node chunk = take_chunk(orders_at(rest, rest.front()->node));
    rest = rest.subspan(chunk.orders.size());
    // More orders at the same node mean that the chunk was cut off by a limit. With 25 orders and
    // room for 10, two chunks of 10 become routes and the last 5 become the location's single
    // node.
    if (!rest.empty() && rest.front()->node == chunk.id) {
      append_route(chunk, sequence);
    } else {
      nodes_.push_back(std::move(chunk));
    }
  }
}

/// As many of one location's orders as fit a route, and at least one.
Cluster_node MST_clusterer::take_chunk(std::span<const Order* const> orders) const {
  Cluster_node chunk;
  chunk.id = orders.front()->node;
  // All orders of the chunk share one location, so the travel time stays the same however many are
  // taken.
  const double travel_time =
      context_.time(context_.start_node(), chunk.id) + context_.time(chunk.id, context_.end_node());
  const Cluster_limits& limits = estimator_.limits();
  for (const Order* order : orders) {
    const Cluster_load load =
        chunk.load + Cluster_load{1, ignore_capacities_ ? 0 : order->dropoff[0], order->service_time};
    const bool fits = limits.can_carry(load) && travel_time + load.service_time <= limits.max_time;
    // Taking the first order even when it does not fit keeps the chunk from being empty; an empty
    // one would leave the loop in build_cluster_nodes without progress.
    if (!fits && load.count > 1) break;
    chunk.load = load;
  }
  chunk.orders = orders.first(chunk.load.count);
  chunk.estimate = {travel_time + chunk.load.service_time, {chunk.id}};
  return chunk;
}

// Edges name nodes by their index in nodes_, and the links are pointers into it, so the vector
// must not be reordered or grow once the graph is built.
void MST_clusterer::link_nodes(const Cluster_graph& graph) {
  for (const auto& [a, b, weight] : graph.forest) {
    nodes_[a].tree_links.push_back({&nodes_[b], weight});
    nodes_[b].tree_links.push_back({&nodes_[a], weight});
  }
  for (const Cluster_edge& edge : graph.relative_edges) {
    nodes_[edge.a].neighbors.push_back(&nodes_[edge.b]);
    nodes_[edge.b].neighbors.push_back(&nodes_[edge.a]);
  }
}

std::wstring MST_clusterer::get_diagnostics() const {
  const Engine_settings& settings = *context_.settings;
  kovu::DiagnosticsRecord record;
  record.AddString(L"Component", kComponent);
  record.AddInt(L"ConnectedComponentCount", component_count_);
  if (settings.use_simple_tsp_in_insertion) record.AddString(L"UseSimpleTSPInInsertion", L"true");
  if (settings.three_opt_use_max_time) record.AddString(L"SimpleTSPUseMaxTime", L"true");
  if (settings.use_simple_tsp_in_insertion) record.AddLine(estimator_.solver().write_diagnostics(kComponent));
  return record.ToStringWithHeader();
}

}  // namespace VRP::General
