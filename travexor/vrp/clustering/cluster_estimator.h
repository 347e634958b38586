#pragma once

#include <span>

#include "travexor/vrp/clustering/cluster_node.h"
#include "travexor/vrp/tsp/simple_tsp_solver.h"

namespace VRP::General {

/// Estimates the time that one route needs for some clusters together, travel and service.
class Cluster_estimator {
 public:
  using Heads = std::span<Cluster_node* const>;

  Cluster_estimator(const Sequencing_context& context, const Cluster_limits& limits)
      : context_(context), limits_(limits), solver_(context) {}

  Status prepare() { return solver_.prepare(); }
  const Cluster_limits& limits() const { return limits_; }
  const Simple_TSP_solver& solver() const { return solver_; }

  /// By cheapest insertion; infinite if a node has no place.
  Cluster_estimate cheapest_insertion_time(Heads heads) const;

  /// By the TSP solver, unless the settings turn that off.
  Cluster_estimate estimate_cluster_time(Heads heads);

  /// Gives the node a precise estimate unless it has one.
  void make_precise(Cluster_node& head);

 private:
  Sequencing_context context_;
  Cluster_limits limits_;
  Simple_TSP_solver solver_;
};

}  // namespace VRP::General
