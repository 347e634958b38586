/*
 * Keeps a route of the current solution consistent with the records of its orders.
 * `commit_insertion` and `commit_order_sequence` edit and evaluate a copy and pass it on only when
 * no flag is raised, while `reset_empty` commits its result along with the flags. All of them end
 * in `commit`, which releases the old orders, links the new ones and refreshes the objective.
 */
#include "travexor/vrp/general/route_record.h"

#include <utility>

#include "travexor/vrp/general/folder.h"

namespace VRP::General {

Route_record::Route_record(Folder& folder, const Route& definition, int index)
    : folder_(&folder), index_(index), sequence_(folder, definition) {}

Route_objective Route_record::value_of(const Route_order_stats& stats, const Route_totals& totals) const {
  return folder_->route_obj_calc().compute(definition(), stats, totals);
}

Route_evaluation Route_record::evaluation_of(const Route_sequence& sequence) const {
  return {value_of(sequence.order_stats(), sequence.totals()), sequence.order_stats(), sequence.totals()};
}

Violation_flags Route_record::route_capacity_flags(Order_record& order) const {
  const Violation_flags flags = folder_->problem().route_order_flags(definition(), *order.definition);
  order.record_order_violation(flags);
  return flags;
}

Violation_flags Route_record::max_order_check(Order_record& order, int order_count) const {
  Violation_flags flags = route_capacity_flags(order);
  if (order.pair_first) flags |= route_capacity_flags(*order.pair_first);
  // The second order of a pair brings the first along and takes two places: with 9 orders and a
  // maximum of 10, 9 + 2 = 11 is refused, while a single order still fits.
  if (order_count + (order.pair_first ? 2 : 1) > definition().max_order_count) {
    flags |= Violation::kMaxOrderCount;
    order.record_order_violation(Violation::kMaxOrderCount);
    if (order.pair_first) order.pair_first->record_order_violation(Violation::kMaxOrderCount);
  }
  return flags;
}

void Route_record::commit(Route_sequence sequence, Violation_flags flags) {
  // Releasing must come before linking. An order that is in both sequences is cleared here and set
  // again below; the other way round it would end up unassigned.
  for (const Stop& stop : sequence_.stops()) {
    // The order may already have been taken over by the other route of an exchange.
    if (stop.order && stop.order->route == this) stop.order->route = nullptr;
  }
  sequence_ = std::move(sequence);
  for (int position = 0; position < sequence_.size(); ++position) {
    if (Order_record* order = sequence_[position].order) {
      order->route = this;
      order->position = position;
      // Reasons are kept for unassigned orders only, so a routed order starts afresh.
      order->violations = 0;
    }
  }
  // Must be set before the refresh, which reads it.
  last_flags_ = flags;
  refresh_objective();
}

Violation_flags Route_record::commit_insertion(Order_record& order, const Placement& placement) {
  if (const Violation_flags flags = max_order_check(order)) return flags;
  Route_sequence changed = sequence_;
  changed.insert_order(order, placement);
  const Violation_flags flags = changed.evaluate();
  if (!flags) commit(std::move(changed));
  return flags;
}

Violation_flags Route_record::commit_order_sequence(std::span<Order_record* const> orders) {
  Route_sequence changed = sequence_;
  changed.assign_orders(orders);
  // `evaluate` does not look at anchors, so a sequence given from outside is checked for them
  // here.
  const Violation_flags flags = changed.evaluate() | (changed.anchors_hold() ? 0 : Violation::kAnchor);
  if (!flags) commit(std::move(changed));
  return flags;
}

Violation_flags Route_record::reset_empty() {
  if (has_orders()) return Violation::kRejected;
  std::vector<Stop> breaks;
  for (int slot = 0; slot < std::ssize(definition().breaks); ++slot)
    breaks.push_back(Stop::of_break(definition(), slot));
  Route_sequence empty(*folder_, definition());
  empty.assign(breaks);
  const Violation_flags flags = empty.evaluate();
  commit(std::move(empty), flags);
  return flags;
}

void Route_record::clear_route() { commit(Route_sequence(*folder_, definition()), last_flags_); }

void Route_record::refresh_objective() {
  // With flags set, the totals may be incomplete, so the route gets a default objective instead of
  // a computed one.
  objective_ = last_flags_ ? Route_objective{} : value_of(sequence_.order_stats(), sequence_.totals());
}

}  // namespace VRP::General
