#pragma once

#include <span>

#include "travexor/vrp/general/objective.h"
#include "travexor/vrp/general/route_sequence.h"

namespace VRP::General {

/// One route of the current solution. It changes only by taking over a whole sequence, and keeps its orders' records
/// pointing at their places.
class Route_record {
 public:
  Route_record(Folder& folder, const Route& definition, int index);

  Folder& folder() const { return *folder_; }
  const Route& definition() const { return sequence_.definition(); }
  /// Among the folder's routes.
  int index() const { return index_; }
  const Route_sequence& sequence() const { return sequence_; }
  const Route_objective& objective() const { return objective_; }
  int order_count() const { return sequence_.order_stats().order_count; }
  bool has_orders() const { return order_count() > 0; }
  /// What the last evaluation of the whole route found; it survives `clear_route`.
  Violation_flags last_flags() const { return last_flags_; }

  /// Values a state of this route.
  Route_objective value_of(const Route_order_stats& stats, const Route_totals& totals) const;
  Route_evaluation evaluation_of(const Route_sequence& sequence) const;
  Route_evaluation evaluation() const { return {objective_, sequence_.order_stats(), sequence_.totals()}; }

  /// Why the route cannot take the order and the first order of its pair. The reasons are recorded on the orders.
  Violation_flags max_order_check(Order_record& order, int order_count) const;
  Violation_flags max_order_check(Order_record& order) const { return max_order_check(order, order_count()); }
  /// The same for one order, whatever the route holds.
  Violation_flags route_capacity_flags(Order_record& order) const;

  /// Takes over an evaluated sequence. Orders that it no longer holds become unassigned.
  void commit(Route_sequence sequence, Violation_flags flags = 0);
  /// Each changes the route only when it answers 0.
  Violation_flags commit_insertion(Order_record& order, const Placement& placement);
  Violation_flags commit_order_sequence(std::span<Order_record* const> orders);
  /// Makes the route its depots and breaks alone.
  Violation_flags reset_empty();
  /// Drops every stop.
  void clear_route();
  void refresh_objective();
  /// Gives a break or a renewal its name in tabu lists.
  void label_stop(int position, int label) { sequence_[position].order_index = label; }

  bool in_scope = false;  ///< The running stage may change the route.

 private:
  Folder* folder_;
  int index_;
  Route_sequence sequence_;
  Route_objective objective_;
  Violation_flags last_flags_ = 0;
};

}  // namespace VRP::General
