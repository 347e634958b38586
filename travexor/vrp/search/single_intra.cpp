/*
 * Looks for a better place for a stop within its own route, with one routine each for breaks,
 * renewals, first orders of a pair and other orders. The routines evaluate candidates without
 * changing the route and hand the feasible ones to a common gate, which checks admissibility,
 * tightens the bound for the route and replaces the best move so far. A winning move carries an
 * edit to be applied later, so the edits built here hold their positions and stops by value.
 */
#include "travexor/vrp/search/single_intra.h"

#include <algorithm>

#include "travexor/vrp/general/break_planning.h"
#include "travexor/vrp/general/order_inserter.h"
#include "travexor/vrp/general/renewal_planning.h"

namespace VRP::General {
namespace {

/// Where the first order of a pair may go in `rest`: before its second order, with room for the goods in between.
Position_range pickup_range(const Route_sequence& rest, Order_record& first) {
  const Order_record& second = *first.pair_second;
  const int second_at = rest.position_of(second);
  const int lowest = rest.load_profile().lowest_pickup_position(first.definition->pickup, second_at);
  // The low end lies above the high end, which makes the range empty.
  if (lowest == kNone) return {1, 0};
  const Position_range allowed = anchor_range(rest, first);
  // Positions count in the route without the first order. With the second order at 5, inserting at
  // 5 is still in front of it and pushes it to 6.
  Position_range range{std::max(lowest, allowed.low), std::min(second_at, allowed.high)};
  // Stops just before the second order that match its profile are passed over. With a range of 2
  // to 6 and matches at 5 and 4, the high end drops to 4; it never falls below the low end.
  if (has_time_window(second)) {
    while (range.high > range.low && same_order_profile(second, rest[range.high - 1])) --range.high;
  }
  return range;
}

}  // namespace

template <typename Make_edit>
void Single_intra::offer(const Route_record& route, const Route_evaluation& result, const Change_record& changes,
                         Best_move& best, Make_edit make_edit) {
  const Solution_objective objective = solution_with(route, Solution_objective::of(result));
  if (!is_admissible(changes, objective)) return;
  // This comes after the admissibility check, because a barred result would otherwise tighten the
  // bound and shut out worse moves that may be taken.
  route_bound_ = std::min(route_bound_, result.objective.value);
  if (better(objective, best.objective)) best = {objective, Move{changes, {make_edit()}}};
}

void Single_intra::find_moves(bool improving_only, Best_move& best) {
  for (Route_record* route : neighborhood().routes()) {
    // The bound is a value of one route, so it starts afresh for each. When worsening moves are
    // wanted too, it starts without a limit.
    route_bound_ = improving_only ? route->objective().value : kInfiniteCost;
    for (int position = 1; position < route->sequence().size() - 1; ++position) {
      if (folder().is_interrupted()) return;
      const Stop& stop = route->sequence()[position];
      if (stop.is_break()) {
        relocate_break(*route, position, best);
      } else if (stop.is_renewal()) {
        relocate_renewal(*route, position, best);
      } else if (stop.order->resequence_allowed &&
                 stop.order->definition->assignment_rule != Assignment_rule::kPreserveRouteAndSequence) {
        stop.pair_second() ? relocate_first_of_pair(*route, position, best) : relocate_order(*route, position, best);
      }
    }
  }
}

void Single_intra::relocate_order(Route_record& route, int position, Best_move& best) {
  Order_record& order = *route.sequence()[position].order;
  const int partner_at = route.sequence().partner_position(position);
  // A second order whose first order is not found in this route stays where it is.
  if (order.pair_first && partner_at == kNone) return;
  const std::optional<Removal> removal = copy_route_without_order(route.sequence(), position);
  if (!removal) return;

  // A first order that may not be resequenced has to hold its place, so its position goes along to
  // the inserter.
  const int pinned_partner = order.pair_first && !order.pair_first->resequence_allowed ? partner_at : kNone;
  Order_inserter inserter(route, removal->rest, order);
  for (const int target : inserter.positions()) {
    if (!within_cutoff(removal->rest, order, target)) continue;
    const std::optional<Insertion> insertion = inserter.insert_order_at(target, route_bound_, pinned_partner);
    if (!insertion) continue;
    const Placement& placement = insertion->placement;
    // An order taken from 4 and put back at 4 gives the old route, unless a renewal was dropped or
    // added on the way. Without this test, a search that accepts worsening moves could pick a move
    // that changes nothing.
    const bool unchanged = !placement.renewal && placement.position == position &&
                           placement.partner_position == partner_at &&
                           removal->rest.renewal_count() == route.sequence().renewal_count();
    if (unchanged) continue;
    offer(route, insertion->evaluation, removal->changes, best,
          [&] { return replace_order(route, &order, &order, placement); });
  }
}

void Single_intra::relocate_first_of_pair(Route_record& route, int position, Best_move& best) {
  if (route.sequence().partner_position(position) == kNone) return;
  Order_record& order = *route.sequence()[position].order;
  // The evaluation below and the later edit share this step, so that a target position means the
  // same place in both.
  const auto take_out = [position](Route_sequence& sequence) {
    sequence.remove_stop(position);
    return sequence.drop_redundant_renewals(position);
  };
  Route_sequence rest = route.sequence();
  const bool renewal_dropped = !take_out(rest).empty();
  // A transit time violation alone does not end the attempt, since each target is evaluated again
  // with the order back in the route.
  if (rest.evaluate() & ~Violation::kMaxTransitTime) return;

  const Stop stop = Stop::of_order(order);
  const Change_record changes{order.index()};
  Insertion_evaluator evaluator(route, rest);
  // The move neither adds nor removes an order, so the route's order statistics hold for every
  // target.
  Route_evaluation result{.stats = route.sequence().order_stats()};
  for (const int target : pickup_positions(rest, order, pickup_range(rest, order))) {
    // The old position is a real change only if taking the order out also dropped a renewal.
    if ((target == position && !renewal_dropped) || !within_cutoff(rest, order, target)) continue;
    if (evaluator.try_position(stop, target, route_bound_, result)) continue;
    offer(route, result, changes, best, [&] {
      return Route_edit{&route, [take_out, target, stop](Route_sequence& sequence) {
                          take_out(sequence);
                          sequence.insert_stop(target, stop);
                        }};
    });
  }
}

void Single_intra::relocate_break(Route_record& route, int position, Best_move& best) {
  // Each break has a single candidate, so if that one is not admissible the break offers no other.
  const std::optional<Break_choice> choice = best_break_move(route, position);
  if (!choice) return;
  offer(route, choice->evaluation, {route.sequence()[position].order_index}, best, [&] {
    return Route_edit{
        &route, [position, to = choice->position](Route_sequence& sequence) { sequence.move_stop(position, to); }};
  });
}

void Single_intra::relocate_renewal(Route_record& route, int position, Best_move& best) {
  Route_sequence rest = route.sequence();
  rest.remove_stop(position);
  // Taking out a renewal may well overload the route, and the check below deals with that. Other
  // violations end the attempt.
  if (rest.evaluate() & ~Violation::kCapacities) return;
  const Change_record changes{route.sequence()[position].order_index};
  // After the removal the gap lies between position - 1 and position. For a renewal at 4, the
  // search goes back from 3 and forward from 4, where the old stop 5 now stands.
  const Capacity_check check = rest.load_profile().check_span_capacity(
      rest.stops(), previous_depot_visit(rest.stops(), position - 1), next_depot_visit(rest.stops(), position));

  // If the load fits without the renewal, the move simply drops it and no other place is tried.
  if (check.verdict == Capacity_check::kFits) {
    offer(route, route.evaluation_of(rest), changes, best, [&] {
      return Route_edit{&route, [position](Route_sequence& sequence) { sequence.remove_stop(position); }};
    });
  }
  if (check.verdict != Capacity_check::kNeedsRenewal) return;
  for (int target = check.high; target >= check.low; --target) {
    const std::optional<Renewal_choice> choice = best_renewal_at(route, rest, target);
    // The same depot at the old position would rebuild the present route, while another depot
    // there is a real change.
    if (!choice || (target == position && choice->renewal->depot->id == route.sequence()[position].id)) continue;
    offer(route, choice->evaluation, changes, best, [&] {
      // The target counts in the shortened route, so the removal must come before the insertion.
      return Route_edit{&route, [position, target, renewal = choice->renewal](Route_sequence& sequence) {
                          sequence.remove_stop(position);
                          sequence.insert_stop(target, Stop::of_renewal(*renewal));
                        }};
    });
  }
}

bool Single_intra::within_cutoff(const Route_sequence& sequence, const Order_record& order, int position) const {
  const double cutoff = neighborhood().cutoff();
  if (cutoff == kInfinity) return true;
  const Impedance_calc& calc = *sequence.definition().impedance_calc;
  // The order would go between position - 1 and position. Breaks are looked through, so that the
  // legs run between the stops on either side of them.
  const Stop& before = sequence[sequence.non_break_at_or_before(position - 1)];
  const Stop& after = sequence[sequence.non_break_at_or_after(position)];
  // Legs from or to a stop that is not an order, such as those at the ends of the route, are not
  // held to the cutoff.
  return !(before.is_order() && calc.leg(before.node, order.node()).time > cutoff) &&
         !(after.is_order() && calc.leg(order.node(), after.node).time > cutoff);
}

}  // namespace VRP::General
