/*
 * Helpers that take orders out of a route and put others in, either on a copy for trial or as an
 * edit to be applied later.
 */
#include "travexor/vrp/search/move.h"

namespace VRP::General {

std::optional<Removal> copy_route_without_order(const Route_sequence& sequence, int position) {
  // A pair's first order stands earlier, so its removal shifts the gap: with the pair at 3 and 6,
  // the gap is at 5.
  const bool partner_leaves = sequence[position].pair_first() && sequence.partner_position(position) != kNone;
  Removal removal{sequence, partner_leaves ? position - 1 : position, {}};
  add_order(*sequence[position].order, removal.changes);
  const int first_gap = removal.rest.remove_order(position);
  for (const Stop& renewal : removal.rest.drop_redundant_renewals(first_gap, &removal.position)) {
    removal.changes.push_back(renewal.order_index);
  }
  if (removal.rest.evaluate()) return std::nullopt;
  return removal;
}

void add_order(const Order_record& order, Change_record& changes) {
  changes.push_back(order.index());
  if (order.pair_first) changes.push_back(order.pair_first->index());
}

Route_edit replace_order(Route_record& route, const Order_record* leaving, Order_record* entering,
                         const Placement& placement) {
  // The position is fixed now, so the edit fits only the sequence that the route has at this
  // moment. The placement counts stops after the removal, which must therefore come first.
  return {&route, [position = leaving ? leaving->position : kNone, entering, placement](Route_sequence& sequence) {
            if (position != kNone) sequence.drop_redundant_renewals(sequence.remove_order(position));
            if (entering) sequence.insert_order(*entering, placement);
          }};
}

}  // namespace VRP::General
