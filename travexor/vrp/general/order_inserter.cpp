/*
 * Finds where an order can join a route by a cheap test at each position and a costlier second
 * step where something is still missing. `check_and_cost_at` makes a `Trial` for the order alone;
 * `complete` then works on a copy of the route to place the first order of the pair or a renewal.
 * The value found so far serves as a bound for later attempts. The route itself is left unchanged:
 * the result describes the placement and its evaluation.
 */
#include "travexor/vrp/general/order_inserter.h"

#include <algorithm>
#include <ranges>

#include "travexor/vrp/general/folder.h"
#include "travexor/vrp/general/renewal_planning.h"

namespace VRP::General {
namespace {

// With no insertion yet the bound is `kInfiniteCost`, which `cost_exceeds` treats as no bound.
double bound_of(const std::optional<Insertion>& best) {
  return best ? best->evaluation.objective.value : kInfiniteCost;
}

}  // namespace

Order_inserter::Order_inserter(const Route_record& route, const Route_sequence& sequence, Order_record& order)
    : route_(route),
      sequence_(sequence),
      stop_(Stop::of_order(order)),
      range_(anchor_range(sequence, order)),
      stats_(summarize_added_orders(sequence, order)),
      evaluator_(route, sequence) {}

std::optional<Insertion> Order_inserter::insert_order_at(int position, double bound, int partner_position) {
  if (!range_.contains(position)) return std::nullopt;
  std::optional<Trial> trial = check_and_cost_at(position, bound);
  if (!trial) return std::nullopt;
  if (trial->is_complete()) return trial->insertion;
  if (partner_position != kNone) {
    // A given partner position must lie where capacity allows it; the range then shrinks to that
    // one place.
    if (!trial->missing.contains(partner_position)) return std::nullopt;
    trial->missing = {partner_position, partner_position};
  }
  return complete(*trial);
}

std::optional<Insertion> Order_inserter::best_insertion() {
  // Completing a trial takes a copy of the route, so it waits until the cheap positions have set a bound.
  std::optional<Insertion> best;
  std::vector<Trial> incomplete;
  for (const int position : positions()) {
    const std::optional<Trial> trial = check_and_cost_at(position, bound_of(best));
    if (!trial) continue;
    if (trial->is_complete()) {
      keep_better(trial->insertion, best);
    } else {
      incomplete.push_back(*trial);
    }
  }
  for (const Trial& trial : incomplete) {
    // The bound may have dropped since this trial was made. Its value is a lower bound, so a trial
    // already above the best cannot win once completed.
    if (cost_exceeds(trial.insertion.evaluation.objective, bound_of(best))) continue;
    if (const std::optional<Insertion> completed = complete(trial)) keep_better(*completed, best);
  }
  return best;
}

std::optional<Order_inserter::Trial> Order_inserter::check_and_cost_at(int position, double bound) {
  // Low above high is the empty range, which marks the trial as complete unless the capacity check
  // fills it.
  Position_range missing{1, 0};
  if (!check_capacity(position, missing)) {
    stop_.order->record_order_violation(Violation::kCapacities);
    return std::nullopt;
  }
  if (stop_.pair_first() && partner_cut_off_from_its_run(missing.low)) return std::nullopt;
  Route_evaluation evaluation{.stats = stats_};
  if (evaluator_.try_position(stop_, position, bound, evaluation)) return std::nullopt;
  return Trial{{{.position = position}, evaluation}, missing};
}

bool Order_inserter::check_capacity(int position, Position_range& missing) const {
  const Load_profile& loads = sequence_.load_profile();
  if (stop_.pair_first()) {
    // The load of the pair must fit from the partner's stop up to this one. `position` itself is
    // allowed and puts the partner directly before the order.
    missing = {loads.lowest_pickup_position(stop_.order->definition->dropoff, position), position};
    return missing.low != kNone;
  }
  const Capacity_check check = loads.check_insertion_capacity(sequence_.stops(), stop_, position);
  if (check.verdict == Capacity_check::kNeedsRenewal) missing = {check.low, check.high};
  return check.verdict != Capacity_check::kOverloaded;
}

bool Order_inserter::partner_cut_off_from_its_run(int lowest) const {
  const Order_record& partner = *stop_.pair_first();
  if (!has_time_window(partner)) return false;
  for (int k = lowest - 1; k >= 2; --k) {
    // The partner may join a run of its like only at the end. If stops 2 and 3 match it and stop 4
    // does not, that end is position 4; with `lowest` at 6 the vehicle has no room for it there,
    // so the trial is dropped.
    if (same_order_profile(partner, sequence_[k - 1]) && !same_order_profile(partner, sequence_[k])) return true;
  }
  return false;
}

std::optional<Insertion> Order_inserter::complete(const Trial& trial) const {
  Route_sequence with_order = sequence_;
  with_order.insert_stop(trial.insertion.placement.position, stop_);
  // Capacity is left out because a renewal still to be placed may cure it; other violations end
  // the attempt.
  if (with_order.evaluate() & ~Violation::kCapacities) return std::nullopt;
  return stop_.pair_first() ? insert_with_partner(with_order, trial) : insert_with_renewal(with_order, trial);
}

std::optional<Insertion> Order_inserter::insert_with_partner(const Route_sequence& with_order,
                                                             const Trial& trial) const {
  Order_record& partner = *stop_.pair_first();
  const Stop partner_stop = Stop::of_order(partner);
  const Position_range allowed = anchor_range(with_order, partner);
  // Positions up to the order's own are numbered alike in the copy and in the route, so `missing`
  // applies without a shift.
  const std::vector<int> positions = pickup_positions(
      with_order, partner, {std::max(trial.missing.low, allowed.low), std::min(trial.missing.high, allowed.high)});

  Insertion_evaluator evaluator(route_, with_order);
  Insertion candidate = trial.insertion;
  // The partner goes in ahead of the order and pushes it back by one.
  ++candidate.placement.position;
  std::optional<Insertion> best;
  // The search starts next to the order and moves away from it. As ties keep the earlier find, the
  // partner ends up as close to the order as equal evaluations allow.
  for (const int position : positions | std::views::reverse) {
    candidate.placement.partner_position = position;
    if (!evaluator.try_position(partner_stop, position, bound_of(best), candidate.evaluation)) {
      keep_better(candidate, best);
    }
  }
  return best;
}

std::optional<Insertion> Order_inserter::insert_with_renewal(const Route_sequence& with_order,
                                                             const Trial& trial) const {
  const std::optional<Renewal_choice> choice = place_renewal_in_range(route_, with_order, trial.missing);
  if (!choice) {
    stop_.order->record_order_violation(Violation::kCapacities);
    return std::nullopt;
  }
  const int position = trial.insertion.placement.position;
  // A renewal at or before the order's position pushes the order back: with the order at 3, a
  // renewal at 3 moves it to 4, while one at 4 leaves it at 3.
  return Insertion{{.position = choice->position <= position ? position + 1 : position,
                    .renewal_position = choice->position,
                    .renewal = choice->renewal},
                   choice->evaluation};
}

void Order_inserter::keep_better(const Insertion& candidate, std::optional<Insertion>& best) const {
  if (!best || route_.folder().comparator().better_insertion(candidate.evaluation, best->evaluation)) best = candidate;
}

std::optional<Insertion> best_insertion(const Route_record& route, Order_record& order) {
  // A route that may not take the order is turned down before any position is tried.
  if (route.max_order_check(order)) return std::nullopt;
  return Order_inserter(route, route.sequence(), order).best_insertion();
}

}  // namespace VRP::General
