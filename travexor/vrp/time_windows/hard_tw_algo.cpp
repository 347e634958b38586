/*
 * Finds a schedule that misses no window, or reports which limit prevents it. A fixed start needs
 * just one forward pass. Otherwise Flexible_schedule shifts each window back by the travel and
 * service time before it, so that a vehicle that never waits keeps one shifted time along the
 * whole route; it loads the windows, chooses a start and then serves the stops in turn. schedule
 * also leaves reach_ behind, which evaluate_insertion uses to turn down hopeless changes early, so
 * it must have run on the current route before.
 */
#include "travexor/vrp/time_windows/hard_tw_algo.h"

#include <algorithm>

#include "travexor/vrp/general/route_sequence.h"
#include "travexor/vrp/time_windows/forward_schedule.h"
#include "travexor/vrp/time_windows/start_segments.h"

namespace VRP::General {
namespace {

bool has_fixed_start(const Workday& workday) { return workday.latest_start.value == workday.earliest_start.value; }

Violation_flags check_fixed_end(double end, const Workday& workday, const Route_totals& totals) {
  // Tested first, because an infinite end would also exceed the limits below and be reported as
  // one of them.
  if (end == kInfinity) return Violation::kHardTimeWindow;
  if (end - workday.earliest_start.value > workday.max_total_time.value) return Violation::kMaxTotalTime;
  return end > totals.outbound_limit ? Violation::kInboundOutbound : 0;
}

/// What is left of a stop's windows when service can begin at `begin` at the earliest.
Shifted_window shift(const Time_window& window, double begin, double offset) {
  // Take windows 8 to 10 and 14 to 16 with an offset of 3. If service can begin at 9, the parts
  // left are 6 to 7 and 11 to 13; if it can begin only at 14, just 11 to 13 is left.
  if (window.has_gap() && begin <= window.gap_start) {
    return {offset, begin - offset, window.gap_start - offset, window.gap_end - offset, window.hard_latest - offset};
  }
  return {offset, begin - offset, window.hard_latest - offset};
}

/// A depot that opens only after the latest start still serves the route, as soon as it opens.
void limit_start(Shifted_window& window, double latest_start) {
  // With parts 6 to 7 and 11 to 13, a latest start of 6.5 cuts the first part to 6 to 6.5 and
  // drops the second. A latest start of 9 keeps the first part whole and shrinks the second to the
  // single point 11, its opening.
  if (window.hi1 >= latest_start) window.lo2 = window.hi2 = kInfinity;
  window.hi1 = std::clamp(latest_start, window.lo1, window.hi1);
  window.hi2 = std::clamp(latest_start, window.lo2, window.hi2);
}

/// Finds the best start of a route that has a choice. It is scratch, kept only to save allocations.
class Flexible_schedule {
 public:
  // There is one instance per thread, so const evaluations on different threads do not share it.
  // Each load overwrites what the last one left.
  static Flexible_schedule& scratch() {
    thread_local Flexible_schedule instance;
    return instance;
  }

  /// False if some stop cannot be reached in time even from the earliest start.
  template <typename Steps>
  bool load(const Steps& route, const Workday& workday) {
    windows_.clear();
    double time = workday.earliest_start.value;
    fixed_time_ = 0;
    for (int position = 0; position < route.size(); ++position) {
      const Tw_step step = route[position];
      // Starting from the earliest start gives the earliest service at each stop, which becomes
      // the lower end of its window.
      const double begin = apply_time_window(time + step.travel_time, step.window).begin;
      if (begin == kInfinity) return false;
      fixed_time_ += step.travel_time;
      // The offset includes the travel to this stop but not its service: travel 2, service 1 and
      // travel 3 give offsets 2 and 6.
      windows_.push_back(shift(step.window, begin, fixed_time_));
      fixed_time_ += step.service_time;
      time = begin + step.service_time;
    }
    limit_start(windows_.front(), workday.latest_start.value);
    return true;
  }

  /// Cuts every window to what the later stops allow.
  void tighten() {
    for (size_t position = windows_.size() - 1; position-- > 0;) {
      // Shifted time never falls along a route, since waiting only adds to it, so a stop served
      // after the next one's last end would make that one late.
      const double latest = windows_[position + 1].last_end();
      Shifted_window& window = windows_[position];
      // The second part opens too late for the next stop, so the first part becomes the one to
      // cut.
      if (latest < window.lo2) window.lo2 = window.hi2 = kInfinity;
      double& end = window.has_second() ? window.hi2 : window.hi1;
      end = std::min(end, latest);
    }
  }

  Violation_flags choose_start(const Workday& workday, const Route_totals& totals) {
    // Waiting delays the end as much as a later start does, so start plus wait must not pass this
    // value.
    const double latest_for_outbound = totals.outbound_limit - fixed_time_;
    starts_.reset(windows_.back());
    // Merging runs from the last stop to the first, so the segments end up describing starts at
    // the first stop.
    for (size_t position = windows_.size() - 1; position-- > 0;) starts_.merge(windows_[position]);

    double least_wait = kInfinity;
    for (const auto& segment : starts_.segments()) {
      if (segment.hi < totals.inbound_limit) continue;
      const double start = std::max(totals.inbound_limit, segment.lo);
      // Stopping here instead of skipping relies on the segments being in ascending order.
      if (latest_for_outbound < start + segment.wait) break;
      // The strict comparison keeps the earliest start among those with equal waits.
      if (segment.wait < least_wait) {
        least_wait = segment.wait;
        time_ = start;
      }
      if (least_wait == 0) break;
    }
    if (least_wait == kInfinity) return Violation::kInboundOutbound;
    // With a running time of 7 and a maximum of 8, a least wait of 2 is too much.
    return least_wait > workday.max_total_time.value - totals.running_time ? Violation::kMaxTotalTime : 0;
  }

  /// To be asked for every position in turn, after `choose_start`.
  Tw_service serve(int position) {
    // Each call moves time_ on to this stop's service, so a skipped or repeated position would
    // spoil the later ones. With parts 6 to 7 and 11 to 13, offset 3 and time_ 8, the vehicle
    // waits 3 and service begins at 14.
    const Shifted_window& window = windows_[position];
    const bool in_second = window.has_second() && time_ > window.hi1;
    const double opening = in_second ? window.lo2 : window.lo1;
    const double wait = std::max(0.0, opening - time_);
    time_ = std::max(opening, std::min(time_, in_second ? window.hi2 : window.hi1));
    return {window.offset + time_, wait, 0};
  }

  const Shifted_window& window(int position) const { return windows_[position]; }

 private:
  std::vector<Shifted_window> windows_;
  Start_segments starts_;
  double fixed_time_ = 0;
  double time_ = 0;  ///< Shifted.
};

}  // namespace

Violation_flags Hard_tw_algo::schedule(Route_sequence& sequence) {
  const Workday& workday = sequence.definition().workday;
  // Cleared first, so that no reach of an earlier sequence survives a fixed start or a failed
  // load.
  reach_.clear();
  if (!has_fixed_start(workday)) return schedule_flexible(sequence);
  if (sequence.totals().inbound_limit > workday.earliest_start.value) return Violation::kInboundOutbound;
  return check_fixed_end(schedule_forward(sequence.stops(), workday.earliest_start.value), workday, sequence.totals());
}

Violation_flags Hard_tw_algo::evaluate_insertion(const Route_sequence& sequence, Tw_insertion& insertion,
                                                 Route_totals& totals) const {
  const Workday& workday = sequence.definition().workday;
  const Changed_route route(sequence.stops(), insertion);
  // This stands when the start is fixed before the inbound limit, as neither branch then runs.
  Violation_flags flags = Violation::kInboundOutbound;
  if (!has_fixed_start(workday)) {
    flags = evaluate_flexible(route, workday, totals);
  } else if (totals.inbound_limit <= workday.earliest_start.value) {
    flags = check_fixed_end(propagate_forward(route, workday.earliest_start.value, totals), workday, totals);
  }
  // Hard windows allow no violation in an accepted route. The total depends on the wait figure
  // that the branches above update, so it comes last.
  totals.violation_time = 0;
  totals.violation_count = 0;
  totals.total_time = totals.running_time + totals.wait_time;
  return flags;
}

Violation_flags Hard_tw_algo::schedule_flexible(Route_sequence& sequence) {
  const Workday& workday = sequence.definition().workday;
  Flexible_schedule& flexible = Flexible_schedule::scratch();
  if (!flexible.load(Current_route(sequence.stops()), workday)) return Violation::kHardTimeWindow;
  flexible.tighten();
  reach_.resize(sequence.size());
  for (int position = 0; position < sequence.size(); ++position) {
    const Shifted_window& window = flexible.window(position);
    // Holds real times again: the earliest departure and the latest begin of service. With lo1 6,
    // last end 13, offset 3 and service time 1 they are 10 and 16. They are stored before a start
    // is chosen, so they are there even if choose_start fails.
    reach_[position] = {window.lo1 + window.offset + sequence[position].service_time,
                        window.last_end() + window.offset};
  }

  if (const Violation_flags flags = flexible.choose_start(workday, sequence.totals())) return flags;
  for (int position = 0; position < sequence.size(); ++position) {
    write_service(sequence[position], flexible.serve(position));
  }
  return 0;
}

Violation_flags Hard_tw_algo::evaluate_flexible(const Changed_route& route, const Workday& workday,
                                                Route_totals& totals) const {
  Flexible_schedule& flexible = Flexible_schedule::scratch();
  // The check against reach_ comes first because it can spare the load of the whole route.
  if (!changes_fit(route, reach_) || !flexible.load(route, workday)) return Violation::kHardTimeWindow;
  if (const Violation_flags flags = flexible.choose_start(workday, totals)) return flags;

  // The wait is summed afresh, not corrected by differences as in propagate_forward, since a new
  // start can shift every stop.
  totals.wait_time = 0;
  for (int position = 0; position < route.size(); ++position) {
    const Tw_service service = flexible.serve(position);
    totals.wait_time += service.wait;
    route.report_times(position, service.begin - service.wait, service.begin + route[position].service_time);
  }
  return 0;
}

}  // namespace VRP::General
