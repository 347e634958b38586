#pragma once

#include <optional>
#include <vector>

#include "travexor/vrp/tsp/tw_objective.h"
#include "travexor/vrp/tsp/tw_segment_table.h"

namespace VRP::General {

/// Moves single orders to earlier places in a route with time windows, for as long as that improves the route.
class Tw_backward_insertion {
 public:
  explicit Tw_backward_insertion(const Sequencing_context& context) : judge_(context) {}

  /// Reorders the route's orders in place; none is dropped.
  void run(std::vector<const Order*>& orders);

  /// Of the order that the last `run` returned.
  const Tw_objective& objective() const { return objective_; }

 private:
  bool run_pass(Tw_sequence& sequence);
  std::optional<int> find_earlier_place(int position) const;
  void update_objective(const Tw_sequence& sequence);

  Tw_judge judge_;
  Tw_segment_table table_;
  Tw_objective objective_;
};

}  // namespace VRP::General
