/*
 * Works out where the breaks in a stop list fall on the legs they interrupt. The list is walked
 * once, and each run of consecutive breaks shares the direct leg between the stops around it.
 * Depending on the kind of the route's first break, a run is placed by time windows or by travel
 * or work allowances. The records filled in this way are what the later timing of a single break
 * reads, together with the scheduled service starts.
 */
#include "travexor/vrp/general/break_placement.h"

#include <algorithm>

namespace VRP::General {
namespace {

/// Consecutive breaks and the leg that they are taken on.
struct Run {
  int first_slot;
  int last_slot;
  Impedance leg;
  bool ends_route;
};

double unpaid_duration(const Break& rest) { return rest.is_paid ? 0 : rest.duration.value; }

/// The schedule sees the whole leg as driven during the first break's service. The windows are widened to match,
/// since each break can really be taken anywhere on the leg.
Violation_flags place_window_breaks(const Route& route, const Run& run, Break_placements& breaks) {
  for (int slot = run.first_slot; slot <= run.last_slot; ++slot) {
    const Break& rest = route.breaks[slot];
    const Time_window& window = rest.time_window;
    Break_stop& placed = breaks[slot];
    placed.carries_leg = slot == run.first_slot;
    placed.taken_duration = rest.duration.value;
    placed.unpaid_duration = unpaid_duration(rest);
    // With a leg of 30, a duration of 15 and a window from 600 to 660, the first break gets a
    // service time of 45 and a window from 570 to 660. A second break with the same values keeps
    // 15 and gets 600 to 690, as the whole leg already lies before it in the schedule.
    const double earlier = placed.carries_leg ? run.leg.time : 0;
    const double later = run.leg.time - earlier;
    placed.service_time = rest.duration.value + earlier;
    if (placed.time_window.set(Duration{window.earliest - earlier}, Duration{window.latest + later},
                               Duration{window.hard_latest + later}) != Status::kOk) {
      return Violation::kRejected;
    }
  }
  return 0;
}

/// Each break is taken as late on the leg as its allowance permits. `elapsed` goes from the leg's start to its end.
Violation_flags place_max_time_breaks(const Route& route, const Run& run, double& elapsed, Break_placements& breaks) {
  const bool by_travel = route.breaks.front().kind == Break_kind::kMaxTravelTime;
  const double at_leg_end = elapsed + run.leg.time;
  Break_stop& carrier = breaks[run.last_slot];
  double allowance = 0;
  bool needed = true;
  for (int slot = run.first_slot; slot <= run.last_slot; ++slot) {
    const Break& rest = route.breaks[slot];
    // Travel limits add up over the run, as each break restarts the count. Work limits count from
    // the route's start, so the breaks already taken in this run use up part of them; a break's
    // own duration is added only afterwards.
    allowance = by_travel ? allowance + rest.limit.value : rest.limit.value - carrier.taken_duration;
    // The break would already be overdue before the leg begins.
    if (elapsed > allowance) return by_travel ? Violation::kMaxTravelTimeBetweenBreaks : Violation::kMaxCumulWorkTime;
    // Once one break at the route's end is not due, the later ones in the run are dropped too and
    // add no duration.
    needed = needed && !(run.ends_route && allowance >= at_leg_end);
    breaks[slot].allowance = allowance;
    breaks[slot].elapsed_before = elapsed;
    breaks[slot].needed = needed;
    if (needed) {
      carrier.taken_duration += rest.duration.value;
      carrier.unpaid_duration += unpaid_duration(rest);
    }
  }
  carrier.carries_leg = true;
  carrier.service_time = carrier.taken_duration + run.leg.time;
  carrier.spare_allowance = run.ends_route ? 0 : std::max(allowance - at_leg_end, 0.0);
  // For travel, only the driving after the last break counts on: with 80 elapsed, a leg of 50 and
  // a limit of 100, the break comes after 20 and 30 carry over. For work, the whole leg and the
  // breaks taken are added.
  elapsed = by_travel ? std::max(at_leg_end - allowance, 0.0) : at_leg_end + carrier.taken_duration;
  return 0;
}

Violation_flags check_final_stretch(const Route& route, const Break_placements& breaks, double time_to_end) {
  const Break& last = route.breaks.back();
  const bool applies = last.kind == Break_kind::kMaxTravelTime && breaks[route.breaks.size() - 1].position != kNone;
  return applies && time_to_end > last.final_limit.value ? Violation::kMaxTravelTimeBetweenBreaks : 0;
}

/// The vehicle drives instead of waiting while a break's window has not opened.
Break_timing window_break_start(const Route& route, double run_start, const Break_stop& placed, int slot) {
  const double leg = placed.carried_leg.time;
  double time = run_start;
  double driven = 0;
  for (int earlier = placed.run_first; earlier <= slot; ++earlier) {
    const Break& rest = route.breaks[earlier];
    if (rest.time_window.earliest > time) {
      // Driving is capped at the leg; time beyond that is spent waiting. A start at 590, an
      // opening at 600 and a leg of 30 give 10 driven, a fraction of one third.
      driven = std::min(driven + rest.time_window.earliest - time, leg);
      time = rest.time_window.earliest;
    }
    if (earlier < slot) time += rest.duration.value;
  }
  return {time, driven > 0 ? driven / leg : 0};
}

Break_timing max_time_break_start(const Route& route, double run_start, const Break_stop& placed, int slot) {
  const double leg = placed.carried_leg.time;
  // Not negative, because placing the run rejected any break whose allowance had passed before the
  // leg.
  const double driven = std::min(placed.allowance - placed.elapsed_before, leg);
  double time = run_start + driven;
  for (int earlier = placed.run_first; earlier < slot; ++earlier) time += route.breaks[earlier].duration.value;
  // A leg of zero length takes the second branch, which avoids dividing by zero.
  return {time, driven < leg ? driven / leg : 1};
}

}  // namespace

Violation_flags schedule_breaks(const Route& route, const Trial_stops& stops, Break_placements& breaks) {
  if (route.breaks.empty()) return 0;
  // Placements left from an earlier list must go, since a break's position tells whether it is in
  // this one.
  breaks.fill({});
  const Break_kind kind = route.breaks.front().kind;
  double elapsed = 0;
  for (int i = 0; i < stops.size();) {
    if (!stops[i].is_break()) {
      elapsed += stops.leg_travel_time(i) + (kind == Break_kind::kMaxWorkTime ? stops[i].service_time : 0);
      ++i;
      continue;
    }
    // Needs a stop that is not a break at both ends of the list, as the leg is taken from the stop
    // before the run to the one after it. Slots must also rise one by one within a run, because
    // placing goes from the first slot to the last.
    int end = i;
    while (stops[end].is_break()) ++end;
    const Run run{stops[i].break_slot, stops[end - 1].break_slot,
                  route.impedance_calc->leg(stops[i - 1].node, stops[end].node), end == stops.size() - 1};
    if (!run.leg.is_drivable()) return Violation::kUnreachable;
    for (; i < end; ++i) {
      breaks[stops[i].break_slot] = {.position = i, .run_first = run.first_slot, .carried_leg = run.leg};
    }
    const Violation_flags flags = kind == Break_kind::kTimeWindow ? place_window_breaks(route, run, breaks)
                                                                  : place_max_time_breaks(route, run, elapsed, breaks);
    if (flags) return flags;
  }
  return check_final_stretch(route, breaks, elapsed);
}

Break_timing time_break(const Route& route, std::span<const Stop> stops, const Break_placements& breaks, int slot) {
  const Break_stop& placed = breaks[slot];
  // All breaks of a run are timed from the scheduled start of its first one, so the list must have
  // been scheduled with these placements.
  const double run_start = stops[breaks[placed.run_first].position].service_start;
  return route.breaks[slot].kind == Break_kind::kTimeWindow ? window_break_start(route, run_start, placed, slot)
                                                            : max_time_break_start(route, run_start, placed, slot);
}

}  // namespace VRP::General
