/*
 * Picks one start time for a route and lets the forward pass do the rest. A backward pass works
 * out, for each stop, the service starts that avoid waiting and lateness further on;
 * choose_start_time then fits the first stop's bounds to the workday and the limits in the totals.
 * schedule stores the bounds, and evaluate_insertion reuses those that a change leaves intact, so
 * schedule must come first.
 */
#include "travexor/vrp/time_windows/soft_tw_algo.h"

#include <algorithm>

#include "travexor/vrp/general/route_sequence.h"
#include "travexor/vrp/time_windows/forward_schedule.h"

namespace VRP::General {
namespace {

using Start_bounds = Soft_tw_algo::Start_bounds;

/// The bounds at a position, from those at the next.
template <typename Steps>
Start_bounds step_back(const Steps& route, int position, const Start_bounds& next) {
  const Tw_step step = route[position];
  const double gap = step.service_time + route[position + 1].travel_time;
  // With next bounds of 50 and 60, service 5 and travel 10, the gap is 15. A window of 30 to 40
  // then gives a wait-free start of 35 and a latest start of 40, as 45 is past the window.
  return {std::max(next.wait_free_start - gap, step.window.earliest),
          std::clamp(next.latest_start - gap, step.window.earliest, step.window.latest)};
}

Violation_flags choose_start_time(const Start_bounds& bounds, const Workday& workday, const Route_totals& totals,
                                  double& start) {
  const double wait_free_end = bounds.wait_free_start + totals.running_time;
  // No start ends sooner than this: an earlier one only adds waiting, and a later one ends later.
  if (totals.outbound_limit < wait_free_end) return Violation::kInboundOutbound;

  double earliest = std::max(totals.inbound_limit, workday.earliest_start.value);
  // A start before the wait-free one still ends at wait_free_end. With a wait-free start of 10,
  // running time 6 and a maximum of 8, the end is 16 and the start may not be before 8.
  if (earliest < bounds.wait_free_start) earliest = std::max(earliest, wait_free_end - workday.max_total_time.value);
  const double latest_for_outbound = totals.outbound_limit - totals.running_time;
  if (earliest > latest_for_outbound) return Violation::kInboundOutbound;
  if (earliest > workday.latest_start.value) return Violation::kMaxTotalTime;

  // Lateness outranks waiting, hence the smaller bound. The two checks above ensure that the
  // clamp's lower limit does not exceed its upper one.
  start = std::clamp(std::min(bounds.wait_free_start, bounds.latest_start), earliest,
                     std::min(workday.latest_start.value, latest_for_outbound));
  return 0;
}

}  // namespace

Violation_flags Soft_tw_algo::schedule(Route_sequence& sequence) {
  const Current_route route(sequence.stops());
  const Time_window& end_window = sequence.stops().back().time_window;
  bounds_.resize(route.size());
  bounds_.back() = {end_window.earliest, end_window.latest};
  for (int position = route.size() - 2; position >= 0; --position) {
    bounds_[position] = step_back(route, position, bounds_[position + 1]);
  }

  double start = 0;
  const Violation_flags flags = choose_start_time(bounds_[0], sequence.definition().workday, sequence.totals(), start);
  // If no start fits, the stops keep the times they had.
  if (flags == 0) schedule_forward(sequence.stops(), start);
  return flags;
}

Violation_flags Soft_tw_algo::evaluate_insertion(const Route_sequence& sequence, Tw_insertion& insertion,
                                                 Route_totals& totals) const {
  const Changed_route route(sequence.stops(), insertion);
  double start = 0;
  const Violation_flags flags =
      choose_start_time(insertion_bounds(route), sequence.definition().workday, totals, start);
  if (flags == 0) totals.total_time = propagate_forward(route, start, totals) - start;
  return flags;
}

/// Works back from the last change, and stops where the bounds meet the stored ones again.
Start_bounds Soft_tw_algo::insertion_bounds(const Changed_route& route) const {
  // Bounds depend only on later stops, so those stored for the stop after the last change still
  // hold.
  Start_bounds bounds = bounds_[route.current_position(route.last_change() + 1)];
  for (int position = route.last_change(); position >= 0; --position) {
    bounds = step_back(route, position, bounds);
    // Before the first change both routes have the same stops at the same positions, so once the
    // bounds agree they agree back to the start.
    if (position < route.first_change() && bounds == bounds_[position]) return bounds_[0];
  }
  return bounds;
}

}  // namespace VRP::General
