/*
 * Finds a route's start in three steps: a forward walk shifts the windows of each stop by the
 * travel and service before it, a backward walk merges them into one cost function, and a search
 * under the route's limits picks the start. In shifted time only waiting moves the clock, so stops
 * can be compared directly. `schedule` also stores how early and how late each stop can be served,
 * which `evaluate_insertion` uses to reject insertions cheaply. It therefore has to run for the
 * current route before insertions into that route are evaluated. Both work in one scratch object
 * per thread, whose contents last until the next `load`.
 */
#include "travexor/vrp/time_windows/two_tw_algo.h"

#include <algorithm>
#include <optional>

#include "travexor/vrp/general/route_sequence.h"
#include "travexor/vrp/time_windows/start_cost_function.h"

namespace VRP::General {
namespace {

/// The windows that a stop can use when reached at `time`, which becomes the earliest start of its service.
/// Times count from `base`. Nothing if the stop is reached too late.
std::optional<Window_record> window_record(const Time_window& window, double base, double offset, double& time) {
  if (window.is_open()) return Window_record{0, offset};
  if (time > window.hard_latest - base) return std::nullopt;
  const auto shifted = [&](double bound) { return bound - base - offset; };

  // The gap's start still belongs to the first window; anything later moves up to the gap's end.
  const bool in_first = time <= window.gap_start - base;
  time = std::max(time, (in_first ? window.earliest : window.gap_end) - base);
  const Window_part last{shifted(window.gap_end), shifted(window.latest), shifted(window.hard_latest)};
  if (in_first && window.has_gap()) {
    // The lower bound is the earliest begin that the route can reach, which may be later than the
    // window's own opening.
    return Window_record{2, offset, {time - offset, shifted(window.gap_start), shifted(window.gap_start)}, last};
  }
  // A stop that is late even at best would get a lower bound above its soft end. With base 0,
  // offset 3, latest 20 and an earliest begin of 25, `lo` becomes 17 instead of 22, and the
  // lateness is still counted from 17.
  return Window_record{1, offset, {std::min(time - offset, last.soft), last.soft, last.hard}};
}

/// Cuts the start depot's windows at the latest start. One that opens later still serves the route, as it opens.
void limit_start(Window_record& record, double latest_start) {
  if (record.part_count == 0) record = {1, 0, {.lo = 0}};
  // If the route must start before the first window closes, the second one is of no use and is
  // dropped.
  if (record.first.soft >= latest_start) record = {1, 0, record.first};
  Window_part& last = record.part_count == 2 ? record.second : record.first;
  // With a latest start of 5 and an opening at 8, both ends are held to 8 at most, so that they do
  // not fall below `lo`.
  const double latest = std::max(latest_start, last.lo);
  last.soft = std::min(last.soft, latest);
  last.hard = std::min(last.hard, latest);
}

/// Serves a stop reached at a shifted time. A time within rounding of a bound counts as on it.
std::optional<Tw_service> serve(const Window_record& record, double time) {
  if (record.part_count == 0) return Tw_service{time, 0, 0};
  // The chosen start often lies exactly on a bound, but sums taken in another order can miss it
  // slightly. Without the tolerance such a stop would slip into the gap or past its hard end.
  const auto after = [&](double bound) { return time > bound && !nearly_equal(time, bound); };
  // A time in the gap selects the second window: with a first end of 10 and a second opening at
  // 14, time 12 begins at 14 and waits 2.
  const Window_part& part = record.part_count == 2 && after(record.first.hard) ? record.second : record.first;
  if (!after(part.lo)) return Tw_service{part.lo, nearly_equal(time, part.lo) ? 0 : part.lo - time, 0};
  if (!after(part.soft)) return Tw_service{std::min(time, part.soft), 0, 0};
  if (!after(part.hard)) return Tw_service{std::min(time, part.hard), 0, time - part.soft};
  return std::nullopt;
}

/// Finds the best start of one route. It is scratch, kept only to save allocations. Inside, times count from the
/// route's earliest start.
class Weighted_schedule {
 public:
  static Weighted_schedule& scratch() {
    thread_local Weighted_schedule instance;
    return instance;
  }

  /// False if no start keeps every hard end.
  template <typename Steps>
  bool load(const Steps& route, const Workday& workday) {
    base_ = workday.earliest_start.value;
    records_.clear();
    reach_.clear();
    fixed_time_ = 0;
    double time = 0;
    for (int position = 0; position < route.size(); ++position) {
      const Tw_step step = route[position];
      time += step.travel_time;
      fixed_time_ += step.travel_time;
      // Must come after the travel and before the service is added, as both sums have to stand at
      // the arrival. The call also moves `time` on to the earliest begin, while `fixed_time_`
      // leaves all waiting out.
      const std::optional<Window_record> record = window_record(step.window, base_, fixed_time_, time);
      if (!record) return false;
      records_.push_back(*record);
      time += step.service_time;
      fixed_time_ += step.service_time;
      // The latest begin is a placeholder until the backward walk has merged this stop.
      reach_.push_back({time + base_, kInfinity});
    }
    limit_start(records_.front(), workday.latest_start.value - base_);
    return build_function();
  }

  Violation_flags choose_start(const Workday& workday, const Route_totals& totals, double weight) {
    // The outbound limit applies to the end of the route, which is start plus waiting plus fixed
    // time. With a limit of 100, base 10 and fixed time 60, start plus waiting may reach 30.
    const Start_cost_function::Limits limits{.earliest_start = std::max(0.0, totals.inbound_limit - base_),
                                             .latest_start = workday.latest_start.value - base_,
                                             .latest_wait_free_start = totals.outbound_limit - base_ - fixed_time_,
                                             .most_wait = workday.max_total_time.value - totals.running_time};
    // The order of the checks decides which violation is reported when several limits fail;
    // whatever is left for the search to reject counts as the total time.
    if (limits.latest_wait_free_start < limits.earliest_start) return Violation::kInboundOutbound;
    if (limits.earliest_start > function_.latest_start()) return Violation::kHardTimeWindow;
    const auto best = function_.best_start(limits, weight);
    if (!best) return Violation::kMaxTotalTime;
    chosen_ = *best;
    return 0;
  }

  /// Calls `visit(position, service)` for every stop, from the chosen start.
  template <typename Visit>
  Violation_flags assign(Visit visit) const {
    double time = chosen_.x;
    for (int position = 0; position < std::ssize(records_); ++position) {
      std::optional<Tw_service> service = serve(records_[position], time);
      if (!service) return Violation::kHardTimeWindow;
      // The shifted begin is carried on before it is turned into clock time. No travel is added
      // for the next stop, because its offset already holds it.
      time = service->begin;
      service->begin = records_[position].offset + time + base_;
      visit(position, *service);
    }
    return 0;
  }

  const std::vector<Tw_reach>& reach() const { return reach_; }
  const Start_cost_function::Cost_node& chosen() const { return chosen_; }

 private:
  bool build_function() {
    function_.clear();
    for (size_t position = records_.size(); position-- > 0;) {
      if (!function_.merge(records_[position])) return false;
      // At this point the function covers this stop and all later ones, so its latest start is the
      // latest begin here once offset and base are added back.
      reach_[position].latest_begin = function_.latest_start() + records_[position].offset + base_;
    }
    return true;
  }

  double base_ = 0;
  double fixed_time_ = 0;
  std::vector<Window_record> records_;
  std::vector<Tw_reach> reach_;
  Start_cost_function function_;
  Start_cost_function::Cost_node chosen_{};
};

}  // namespace

Violation_flags Two_tw_algo::schedule(Route_sequence& sequence) {
  const Workday& workday = sequence.definition().workday;
  Weighted_schedule& weighted = Weighted_schedule::scratch();
  if (!weighted.load(Current_route(sequence.stops()), workday)) return Violation::kHardTimeWindow;
  // Copied, because the next `load` on this thread overwrites the scratch.
  reach_ = weighted.reach();
  if (const Violation_flags flags = weighted.choose_start(workday, sequence.totals(), weight_)) return flags;
  return weighted.assign([&](int position, const Tw_service& service) { write_service(sequence[position], service); });
}

Violation_flags Two_tw_algo::evaluate_insertion(const Route_sequence& sequence, Tw_insertion& insertion,
                                                Route_totals& totals) const {
  const Workday& workday = sequence.definition().workday;
  const Changed_route route(sequence.stops(), insertion);
  Weighted_schedule& weighted = Weighted_schedule::scratch();
  // The cheap test runs first and spares most hopeless insertions the full load. The caller must
  // have set the running time and the limits in `totals` for the changed route; they are read here
  // but not updated.
  if (!changes_fit(route, reach_) || !weighted.load(route, workday)) return Violation::kHardTimeWindow;
  if (const Violation_flags flags = weighted.choose_start(workday, totals, weight_)) return flags;

  // The chosen breakpoint already carries the sums over the whole route, so no walk over the stops
  // is needed unless times are wanted.
  totals.violation_count = weighted.chosen().late_count;
  totals.violation_time = weighted.chosen().violation;
  totals.wait_time = weighted.chosen().wait;
  totals.total_time = totals.running_time + totals.wait_time;
  if (!route.wants_times()) return 0;
  return weighted.assign([&](int position, const Tw_service& service) {
    route.report_times(position, service.begin - service.wait, service.begin + route[position].service_time);
  });
}

}  // namespace VRP::General
