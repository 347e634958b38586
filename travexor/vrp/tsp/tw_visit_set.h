#pragma once

#include <span>
#include <vector>

#include "travexor/vrp/tsp/sequencing_context.h"
#include "travexor/vrp/tsp/tw_segment_table.h"

namespace VRP::General {

/// Owns the visits of a route's depots and orders, which sequences point to.
class Tw_visit_set {
 public:
  Tw_visit_set(const Sequencing_context& context, std::span<const Order* const> orders);
  Tw_visit_set(const Tw_visit_set&) = delete;

  /// The start depot, the orders as they were given, the end depot.
  const Tw_sequence& sequence() const { return sequence_; }
  std::span<const Tw_visit* const> order_visits() const { return std::span(sequence_).subspan(1, visits_.size() - 2); }

 private:
  std::vector<Tw_visit> visits_;
  Tw_sequence sequence_;
};

/// The orders of a sequence, without the depots.
std::vector<const Order*> orders_of(const Tw_sequence& sequence);

}  // namespace VRP::General
