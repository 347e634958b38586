#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "travexor/vrp/tsp/sequencing_context.h"

namespace VRP::General::Simple_TSP {

/// The exact dynamic programme for small tours. Its tables are kept from one solve to the next.
class Held_karp {
 public:
  static constexpr int kMostNodes = 16;

  /// The quickest tour over 1 to `kMostNodes` nodes, or over as many of them as one path can reach; returns its travel
  /// time. If no such path reaches the route's end, the tour is the two ends and the time the largest double.
  double solve_exact(const Sequencing_context& context, std::span<const int32_t> nodes, Tour& tour);

 private:
  void subsets_of_size(int node_count, int size);
  bool extend_paths(int node_count, int size);

  std::vector<uint32_t> subsets_;
  std::vector<double> legs_;           ///< Travel times between the nodes, by `state(to, from)`.
  std::vector<double> times_;          ///< Quickest path from the start, by `state(subset, last node)`.
  std::vector<uint8_t> predecessors_;  ///< The node before the last on that path.
};

}  // namespace VRP::General::Simple_TSP
