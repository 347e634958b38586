#pragma once

#include <cstdint>
#include <vector>

#include "travexor/vrp/tsp/sequencing_context.h"

namespace VRP::General {

/// A tour that grows by cheapest insertion. It starts as the route's two ends, the leg between them counting 0.
class Insertion_tour {
 public:
  explicit Insertion_tour(const Sequencing_context& context)
      : context_(context), tour_{context.start_node(), context.end_node()} {}

  /// Puts the node where it adds least time, the earliest such place. False if every place has an unreachable leg.
  bool insert(int32_t node);

  const Tour& tour() const { return tour_; }
  double travel_time() const { return travel_time_; }

 private:
  Sequencing_context context_;
  Tour tour_;
  std::vector<double> legs_{0.0};
  double travel_time_ = 0;
};

}  // namespace VRP::General
