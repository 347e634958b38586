#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "travexor/vrp/model/order.h"

namespace VRP::General {

/// What some orders ask of a route.
struct Cluster_load {
  Cluster_load operator+(const Cluster_load& other) const {
    return {count + other.count, quantity + other.quantity, service_time + other.service_time};
  }
  Cluster_load operator-(const Cluster_load& other) const {
    return {count - other.count, quantity - other.quantity, service_time - other.service_time};
  }

  int32_t count = 0;
  double quantity = 0;
  double service_time = 0;
};

/// What one route can take. All routes are alike when orders are clustered.
struct Cluster_limits {
  bool can_carry(const Cluster_load& load) const { return load.count <= max_orders && load.quantity <= capacity; }

  int32_t max_orders;
  double capacity;
  double max_time;
};

/// How long a route takes to serve a cluster, and in what order.
struct Cluster_estimate {
  double time = -kInfinity;
  std::vector<int32_t> tour;  ///< Network nodes, without the depots. Empty when there is no estimate.
  bool precise = false;
};

/// One location with its orders, and the head of the cluster of all nodes merged into it.
struct Cluster_node {
  struct Link {
    Cluster_node* node = nullptr;
    double weight = 0;
  };

  bool is_leaf() const { return tree_links.size() < 2; }
  bool links_to(const Cluster_node* other) const {
    return std::ranges::find(tree_links, other, &Link::node) != tree_links.end();
  }

  int32_t id = no_node;  ///< The network node.
  std::span<const Order* const> orders;
  std::vector<Cluster_node*> neighbors;  ///< Along relative neighbourhood edges.
  std::vector<Link> tree_links;          ///< Along the spanning forest; empty once merged or handed out.
  Link parent;                           ///< The node that this one was merged into.
  std::vector<Cluster_node*> merged;     ///< Each node merged into this one, followed by those merged into it.
  Cluster_load load;                     ///< Of this node and `merged`.
  Cluster_estimate estimate;             ///< Of this node and `merged`.
  int32_t cluster = -1;                  ///< The ID of the head of the cluster that it was handed out with.
  int32_t rank = -1;                     ///< Its turn among all merges and cuts.
};

/// Orders in visiting order, a null after each route's.
using Cluster_sequence = std::vector<const Order*>;

}  // namespace VRP::General
