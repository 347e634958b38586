#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "travexor/vrp/tsp/sequencing_context.h"

namespace VRP::General::Simple_TSP {

/// For each node of a tour, the successors worth trying, quickest first. Unreachable ones are never listed.
class Tsp_neighbor_lists {
 public:
  struct Entry {
    int32_t node;
    int32_t index;  ///< Place among the tour's inner nodes when the lists were built; -1 for the route's end.
    double time;
  };

  Tsp_neighbor_lists(const Sequencing_context& context, int32_t requested_length);

  /// The route's start gets every node. Each node gets its nearest others, ties at the cut kept, and the route's end.
  void build(std::span<const int32_t> inner_tour);

  std::span<const Entry> of(int32_t node) const { return lists_[Sequencing_context::slot(node)]; }
  int32_t length() const { return length_; }

 private:
  std::vector<Entry> nearest(int32_t from, std::span<const int32_t> nodes, size_t count) const;

  Sequencing_context context_;
  int32_t length_;
  std::vector<std::vector<Entry>> lists_;
};

}  // namespace VRP::General::Simple_TSP
