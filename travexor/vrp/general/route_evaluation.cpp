// The full evaluation of a route sequence: the one place that decides whether a route is feasible.

#include <algorithm>
#include <cmath>

#include "travexor/vrp/general/route_sequence.h"

namespace VRP::General {
namespace {

// A leg of zero time, as between two orders at one node, adds nothing to the count.
void add_leg(const Impedance& leg, Route_totals& totals) {
  totals.travel_time += leg.time;
  totals.distance += leg.distance;
  totals.positive_leg_count += leg.time > 0;
}

}  // namespace

// Waiting is not included, so these are lower bounds that a schedule can only exceed. With an
// earliest start of 480, an inbound limit of 500 and a running time of 300, the route ends at 800
// at the earliest; an outbound limit of 780 then raises `kInboundOutbound`.
Violation_flags limit_flags(const Workday& workday, const Route_totals& totals) {
  Violation_flags flags = 0;
  if (totals.running_time > workday.max_total_time.value) flags |= Violation::kMaxTotalTime;
  if (totals.travel_time > workday.max_total_travel_time.value) flags |= Violation::kMaxTotalTravelTime;
  if (totals.distance > workday.max_total_distance.value) flags |= Violation::kMaxTotalDistance;
  const double earliest_end = std::max(workday.earliest_start.value, totals.inbound_limit) + totals.running_time;
  if (totals.inbound_limit > workday.latest_start.value || earliest_end > totals.outbound_limit) {
    flags |= Violation::kInboundOutbound;
  }
  return flags;
}

// The stages build on each other: the partner links from `count_orders` serve both the transit
// check and the load profile, and the schedule needs finished legs and breaks. A failure in legs
// or breaks returns before totals and loads are recomputed, which leaves those of the previous
// evaluation in place.
Violation_flags Route_sequence::evaluate() {
  count_orders();
  if (const Violation_flags flags = compute_legs() | place_breaks()) return flags;
  const Violation_flags time_flags = forward_pass();
  // Other time violations go on to the load check, so that the answer can combine both kinds.
  if (time_flags == Violation::kRejected) return time_flags;
  return time_flags | loads_.compute_load_profile(stops_, partners_);
}

void Route_sequence::count_orders() {
  stats_ = {};
  bool has_pairs = false;
  for (const Stop& stop : stops_) {
    if (!stop.order) continue;
    ++stats_.order_count;
    stats_.service_time += stop.service_time;
    stats_.revenue += stop.order->definition->revenue;
    has_pairs |= stop.order->definition->pair != nullptr;
  }
  // Without pairs the list stays empty, which `partner_position` answers with `kNone` and
  // `check_transit_times` skips at no cost.
  partners_.assign(has_pairs ? stops_.size() : 0, kNone);
  if (has_pairs) link_pairs();
  if (zone_) {
    const Zone_value value = zone_->evaluate_route(stops_);
    stats_.zone_cost = value.cost;
    stats_.seed = value.seed;
  }
}

// Searches backwards from each second order, so a pair whose first order comes later stays
// unlinked. Position 0 is the start depot and serves as "not found". With the first order at 1 and
// the second at 3, `partners_[1]` becomes 3, `partners_[3]` becomes 1, and the pair is counted
// once.
void Route_sequence::link_pairs() {
  for (int second = 1; second < size(); ++second) {
    const Order_record* partner = stops_[second].pair_first();
    if (!partner) continue;
    int first = second - 1;
    while (first > 0 && stops_[first].order != partner) --first;
    if (first == 0) continue;
    partners_[first] = second;
    partners_[second] = first;
    ++stats_.paired_order_count;
  }
}

Violation_flags Route_sequence::compute_legs() {
  Violation_flags flags = 0;
  for (int i = 1; i < size(); ++i) {
    Stop& stop = stops_[i];
    // NaN marks a leg whose ends an edit has changed. All others keep their stored values, which
    // saves the impedance lookup.
    if (std::isnan(stop.leg_travel_time)) {
      const Impedance leg = definition_->impedance_calc->leg(stops_[i - 1].node, stop.node);
      stop.leg_travel_time = leg.time;
      stop.leg_distance = leg.distance;
    }
    // The loop goes on after an unreachable leg, so that no marked leg remains.
    if (!stop.leg().is_drivable()) flags = Violation::kUnreachable;
  }
  return flags;
}

Violation_flags Route_sequence::place_breaks() {
  if (const Violation_flags flags = schedule_breaks(*definition_, {stops_}, breaks_)) return flags;
  for (const Break_stop& placed : breaks_) {
    // A break without a position has no stop to write to. For the others, the later passes read
    // service time and window from the stop.
    if (placed.position == kNone) continue;
    stops_[placed.position].service_time = placed.service_time;
    stops_[placed.position].time_window = placed.time_window;
  }
  return 0;
}

Violation_flags Route_sequence::forward_pass() {
  sum_running_totals();
  // Waits can only add time, so a route that fails here needs no scheduling.
  if (const Violation_flags flags = limit_flags(definition_->workday, totals_)) return flags;
  if (const Violation_flags flags = schedule()) return flags;
  // Only now is the end known: waiting can push it past the outbound limit.
  if (CompareWithTolerance(stops_.back().departure(), totals_.outbound_limit) > 0) return Violation::kInboundOutbound;
  return check_transit_times();
}

void Route_sequence::sum_running_totals() {
  totals_ = {};
  for (const Stop& stop : stops_) {
    totals_.running_time += stop.leg_travel_time + stop.service_time;
    totals_.inbound_limit = std::max(totals_.inbound_limit, stop.inbound_arrive_time());
    totals_.outbound_limit = std::min(totals_.outbound_limit, stop.outbound_depart_time());
    // A break's travel comes from the leg it carries, not from its own stop, and its allowances
    // are read from its slot in `breaks_`.
    if (!stop.is_break()) {
      add_leg(stop.leg(), totals_);
      continue;
    }
    const Break_stop& placed = breaks_[stop.break_slot];
    totals_.unpaid_break_time += placed.unpaid_duration;
    totals_.break_allowance += placed.spare_allowance;
    if (placed.carries_leg) add_leg(placed.carried_leg, totals_);
  }
  totals_.total_time = totals_.running_time;

  // A route of depots and breaks alone has no stem. With a single order, legs of 10 out and 12
  // back give a stem time of 22.
  if (const int first = non_break_at_or_after(1); first < size() - 1) {
    const Impedance out = leg_into(first);
    const Impedance back = leg_into(size() - 1);
    totals_.stem_time = out.time + back.time;
    totals_.stem_distance = out.distance + back.distance;
  }
}

Violation_flags Route_sequence::schedule() {
  // Without a time window algorithm nothing waits: each stop starts on arrival, and the total time
  // stays equal to the running time.
  if (!tw_algo_) {
    double time = std::max(definition_->workday.earliest_start.value, totals_.inbound_limit);
    for (Stop& stop : stops_) {
      stop.service_start = time + stop.leg_travel_time;
      time = stop.departure();
    }
    return 0;
  }
  if (const Violation_flags flags = tw_algo_->schedule(*this)) return flags;
  for (const Stop& stop : stops_) {
    totals_.wait_time += stop.wait_time;
    totals_.violation_time += stop.violation_time;
    totals_.violation_count += stop.violation_time > 0;
  }
  totals_.total_time += totals_.wait_time;
  return 0;
}

// A pair's transit time runs from the departure at its first order to the arrival at its second,
// with everything in between.
Violation_flags Route_sequence::check_transit_times() {
  Violation_flags flags = 0;
  for (int second = 0; second < std::ssize(partners_); ++second) {
    const int first = partners_[second];
    // Each linked pair appears twice in `partners_`. With partners at 1 and 3, index 1 is skipped
    // because 3 > 1, and index 3 handles the pair.
    if (first == kNone || first > second) continue;
    const Order_pair& pair = *stops_[second].order->definition->pair;
    const double transit = stops_[second].arrival() - stops_[first].departure();
    if (transit > pair.max_transit_time) flags = Violation::kMaxTransitTime;
    totals_.transit_penalty += transit_penalty(*definition_, pair, transit);
  }
  return flags;
}

}  // namespace VRP::General
