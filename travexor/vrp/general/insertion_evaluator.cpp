/*
 * Prices the insertion of one stop by adjusting the cached totals of a route instead of evaluating
 * it again. `try_position` first works out legs, breaks and limits, which give a lower bound of
 * the value, and goes on to time windows and transit times only if that bound passes. The steps
 * share a `Tw_insertion`, whose positions refer to the sequence without the new stop. It also
 * holds views of the evaluator's buffers, which the next attempt overwrites.
 */
#include "travexor/vrp/general/insertion_evaluator.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace VRP::General {
namespace {

// Looks up a break whose service time the insertion changes. `before` and `after` are split at the
// insertion position, so only one of them can hold a given stop.
double changed_service_time(const Tw_insertion& insertion, int position, double unchanged) {
  const auto changes = position < insertion.position ? insertion.before : insertion.after;
  const auto found = std::ranges::find(changes, position, &Changed_stop::position);
  return found == changes.end() ? unchanged : found->service_time;
}

Order_record* partner_of(const Stop& stop) { return stop.pair_first() ? stop.pair_first() : stop.pair_second(); }

}  // namespace

Route_order_stats summarize_added_orders(const Route_sequence& sequence, const Order_record& order) {
  const std::array<const Order*, 2> orders{order.definition, order.pair_first ? order.pair_first->definition : nullptr};
  // The span leaves out the null entry of an order without a first partner.
  const std::span added(orders.data(), order.pair_first ? 2 : 1);
  Route_order_stats stats = sequence.order_stats();
  for (const Order* definition : added) {
    ++stats.order_count;
    stats.service_time += definition->service_time;
    stats.revenue += definition->revenue;
  }
  // Counts pairs, not orders: adding a pair raises `order_count` by 2 and this by 1.
  stats.paired_order_count += order.pair_first != nullptr;
  if (const Zone* zone = sequence.zone()) {
    // The zone is asked about all added orders together, and its answer replaces the old cost and
    // seed rather than adding to them.
    const Zone_value value = zone->evaluate_with(added);
    stats.zone_cost = value.cost;
    stats.seed = value.seed;
  }
  return stats;
}

Violation_flags Insertion_evaluator::try_position(const Stop& stop, int position, double bound,
                                                  Route_evaluation& result) {
  Tw_insertion insertion{stop, position, 0, 0};
  Violation_flags flags = evaluate_insertion(insertion, result.totals);
  if (!flags) {
    // Waits and penalties are still zero here, so a value above the bound can only grow and the
    // costlier timing is spared. Without a finite bound the pricing is skipped.
    if (bound < kInfiniteCost && cost_exceeds(route_.value_of(result.stats, result.totals), bound)) {
      return Violation::kRejected;
    }
    flags = evaluate_insertion_times(insertion, result.totals);
  }
  if (flags) {
    // Being too dear is no reason why the order cannot be served, so `kRejected` is not recorded.
    // A stop without an order has nowhere to record anything.
    if (stop.order) stop.order->record_order_violation(flags & ~Violation::kRejected);
    return flags;
  }
  result.objective = route_.value_of(result.stats, result.totals);
#ifdef TRAVEXOR_VRP_VERIFY_INSERTIONS
  assert(equals_full_evaluation(stop, position, result));
#endif
  return cost_exceeds(result.objective, bound) ? Violation::kRejected : 0;
}

bool Insertion_evaluator::equals_full_evaluation(const Stop& stop, int position, const Route_evaluation& result) const {
  Route_sequence full = sequence_;
  full.insert_stop(position, stop);
  // Capacities are the caller's concern, and another violation leaves nothing to compare.
  if (full.evaluate() & ~Violation::kCapacities) return true;
  // Takes the statistics from `result`, so the comparison tests the totals alone.
  const Route_objective whole = route_.value_of(result.stats, full.totals());
  constexpr double kRelativeTolerance = 1e-9;
  // The tolerance grows with the value: 0.001 at a value of 1,000,000, but never less than 1e-9.
  return std::abs(whole.value - result.objective.value) <= kRelativeTolerance * std::max(1.0, std::abs(whole.value));
}

Violation_flags Insertion_evaluator::evaluate_insertion(Tw_insertion& insertion, Route_totals& totals) {
  const Route& route = sequence_.definition();
  const Stop& stop = insertion.stop;
  const int position = insertion.position;
  // Legs join stops that are not breaks, so breaks on either side of the position are passed over
  // to find the ends of the leg being replaced.
  const int from = sequence_.non_break_at_or_before(position - 1);
  const int to = sequence_.non_break_at_or_after(position);
  const Impedance in = route.impedance_calc->leg(sequence_[from].node, stop.node);
  const Impedance out = route.impedance_calc->leg(stop.node, sequence_[to].node);
  if (!in.is_drivable() || !out.is_drivable()) return Violation::kUnreachable;
  const Impedance replaced = sequence_.leg_into(to);

  totals = sequence_.totals();
  // With 10 in, 15 out and a replaced leg of 20, the travel time grows by 5.
  totals.travel_time += in.time + out.time - replaced.time;
  totals.distance += in.distance + out.distance - replaced.distance;
  totals.positive_leg_count += (in.time > 0) + (out.time > 0) - (replaced.time > 0);
  const bool is_first = from == 0;
  const bool is_last = to == sequence_.size() - 1;
  // Between the two depots both new legs are stems, so the stem is set afresh. Next to one depot
  // only the leg that touches it is a stem, and the other new leg does not count.
  if (is_first && is_last) {
    totals.stem_time = in.time + out.time;
    totals.stem_distance = in.distance + out.distance;
  } else if (is_first || is_last) {
    totals.stem_time += (is_first ? in : out).time - replaced.time;
    totals.stem_distance += (is_first ? in : out).distance - replaced.distance;
  }

  // A leg with breaks on it is part of their service time.
  insertion.travel_in = from == position - 1 ? in.time : 0;
  insertion.travel_out = to == position ? out.time : 0;
  // Takes off the old leg into the stop at `position`. With 10 in, 5 of service, 15 out and an old
  // leg of 20, the running time grows by 10.
  totals.running_time +=
      insertion.travel_in + stop.service_time + insertion.travel_out - sequence_[position].leg_travel_time;
  if (!route.breaks.empty()) {
    if (const Violation_flags flags = replace_breaks(insertion, totals)) return flags;
  }

  // The limits are tested without waiting time at first.
  totals.total_time = totals.running_time;
  totals.wait_time = totals.violation_time = totals.transit_penalty = 0;
  totals.violation_count = 0;
  totals.inbound_limit = std::max(totals.inbound_limit, stop.inbound_arrive_time());
  totals.outbound_limit = std::min(totals.outbound_limit, stop.outbound_depart_time());
  return limit_flags(route.workday, totals);
}

Violation_flags Insertion_evaluator::replace_breaks(Tw_insertion& insertion, Route_totals& totals) {
  const Trial_stops trial{sequence_.stops(), &insertion.stop, insertion.position, insertion.travel_in,
                          insertion.travel_out};
  Break_placements breaks;
  if (const Violation_flags flags = schedule_breaks(sequence_.definition(), trial, breaks)) return flags;

  changed_breaks_.clear();
  size_t before_count = 0;
  totals.unpaid_break_time = totals.break_allowance = 0;
  for (size_t slot = 0; slot < breaks.size(); ++slot) {
    const Break_stop& old_place = sequence_.breaks()[slot];
    const Break_stop& new_place = breaks[slot];
    totals.unpaid_break_time += new_place.unpaid_duration;
    totals.break_allowance += new_place.spare_allowance;
    // Slots pair each break with its former self; only those that differ are listed, and the rest
    // keep their service time.
    if (new_place.service_time == old_place.service_time && new_place.time_window == old_place.time_window) continue;
    totals.running_time += new_place.service_time - old_place.service_time;
    changed_breaks_.push_back({old_place.position, new_place.time_window, new_place.service_time});
    // Counting suffices to split the list because the breaks are taken in the order of their
    // positions.
    before_count += old_place.position < insertion.position;
  }
  // The views are made after the last `push_back`, since growth of the vector would invalidate
  // them.
  insertion.before = std::span(changed_breaks_).first(before_count);
  insertion.after = std::span(changed_breaks_).subspan(before_count);
  return 0;
}

Violation_flags Insertion_evaluator::evaluate_insertion_times(Tw_insertion& insertion, Route_totals& totals) {
  const Order_record* partner = partner_of(insertion.stop);
  const int partner_position = partner ? sequence_.position_of(*partner) : kNone;
  // Arrival and departure times are needed only when a transit time can be measured, either for
  // the new stop or for a pair already on the route.
  const bool has_pairs = partner_position != kNone || sequence_.order_stats().paired_order_count > 0;
  if (has_pairs) {
    arrivals_.resize(sequence_.size());
    departures_.resize(sequence_.size());
    insertion.arrivals = arrivals_;
    insertion.departures = departures_;
  }
  if (sequence_.tw_algo_) {
    // `evaluate_insertion` has zeroed these, so the time window algorithm is handed the figures of
    // the present route instead.
    totals.wait_time = sequence_.totals().wait_time;
    totals.violation_time = sequence_.totals().violation_time;
    totals.violation_count = sequence_.totals().violation_count;
    if (const Violation_flags flags = sequence_.tw_algo_->evaluate_insertion(sequence_, insertion, totals))
      return flags;
  } else if (has_pairs) {
    time_without_windows(insertion, totals);
  }
  return has_pairs ? check_transit_times(insertion, partner_position, totals) : 0;
}

void Insertion_evaluator::time_without_windows(Tw_insertion& insertion, const Route_totals& totals) const {
  double time = std::max(sequence_.definition().workday.earliest_start.value, totals.inbound_limit);
  for (int i = 0; i < sequence_.size(); ++i) {
    // The new stop comes just before the present stop `i` and has no slot in the arrays. From a
    // time of 100, with 10 in, 5 of service and 15 out, it is reached at 110 and left at 115, and
    // stop `i` is reached at 130.
    if (i == insertion.position) {
      insertion.arrival = time + insertion.travel_in;
      insertion.departure = insertion.arrival + insertion.stop.service_time;
      time = insertion.departure + insertion.travel_out;
    } else {
      time += sequence_[i].leg_travel_time;
    }
    insertion.arrivals[i] = time;
    time += changed_service_time(insertion, i, sequence_[i].service_time);
    insertion.departures[i] = time;
  }
}

Violation_flags Insertion_evaluator::check_transit_times(const Tw_insertion& insertion, int partner,
                                                         Route_totals& totals) const {
  const auto in_time = [&](const Stop& stop, double transit) {
    const Order_pair& pair = *stop.order->definition->pair;
    totals.transit_penalty += transit_penalty(sequence_.definition(), pair, transit);
    return transit <= pair.max_transit_time;
  };
  if (partner != kNone) {
    // Transit runs from leaving the first order to arriving at the second: left at 115 and reached
    // at 130, it is 15.
    const double transit = insertion.stop.pair_first() ? insertion.arrival - insertion.departures[partner]
                                                       : insertion.arrivals[partner] - insertion.departure;
    if (!in_time(insertion.stop, transit)) {
      // `try_position` records the reason on the inserted order only, so the partner gets it here.
      partner_of(insertion.stop)->record_order_violation(Violation::kMaxTransitTime);
      return Violation::kMaxTransitTime;
    }
  }
  for (int second = 1; second < sequence_.size(); ++second) {
    const int first = sequence_.partner_position(second);
    // Skips stops without a partner on the route and the first stop of each pair, so that a pair
    // is penalized once, at its second. Pairs on the route are checked again because the new stop
    // may lie between them.
    if (first == kNone || first > second) continue;
    if (!in_time(sequence_[second], insertion.arrivals[second] - insertion.departures[first])) {
      return Violation::kMaxTransitTime;
    }
  }
  return 0;
}

}  // namespace VRP::General
