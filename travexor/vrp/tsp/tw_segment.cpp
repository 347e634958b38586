/*
 * Condenses a run of visits into a few numbers, so that two runs can be joined without looking at
 * their visits again. A single visit gives the first summary, and each join shifts the next run's
 * time limits back to the start of the joined run. Anything that breaks a limit becomes the
 * default, invalid summary, which every further join passes on. Waiting is not part of the
 * duration; the choice of start has to account for it.
 */
#include "travexor/vrp/tsp/tw_segment.h"

#include <algorithm>
#include <cmath>

namespace VRP::General {

Tw_segment Tw_segment::init_from_visit(const Tw_visit& visit, const Route& route) {
  const bool fits = route.workday.max_total_time.value >= visit.service_time &&
                    visit.latest_return >= visit.service_time + visit.earliest_departure;
  if (!fits) return {};
  return {.distance = 0,
          .travel_time = 0,
          .duration = visit.service_time,
          .earliest_departure = visit.earliest_departure,
          .latest_return = visit.latest_return,
          .earliest_start = visit.window_start,
          .latest_start = visit.soft_end,
          .latest_hard_start = visit.hard_end,
          .lateness = 0,
          .lateness_exact = true,
          .single_visit = true,
          .valid = true};
}

Tw_segment Tw_segment::followed_by(const Impedance& leg, const Tw_segment& next, const Route& route) const {
  if (!valid || !next.valid || !leg.is_drivable()) return {};
  const double offset = duration + leg.time;
  // Starting before `earliest_start` only adds waiting and arrives no sooner, so if this start
  // misses the hard end, all do.
  if (earliest_start > next.latest_hard_start - offset) return {};

  // `latest_start` is not pulled below this run's `earliest_start` by the next run, because an
  // earlier start would not reduce the lateness. `single_visit` stays false.
  Tw_segment joined{.distance = distance + next.distance + leg.distance,
                    .travel_time = travel_time + next.travel_time + leg.time,
                    .duration = offset + next.duration,
                    .earliest_departure = std::max(earliest_departure, next.earliest_departure),
                    .latest_return = std::min(latest_return, next.latest_return),
                    .earliest_start = std::max(earliest_start, next.earliest_start - offset),
                    .latest_start = std::min(latest_start, std::max(earliest_start, next.latest_start - offset)),
                    .latest_hard_start = std::min(latest_hard_start, next.latest_hard_start - offset),
                    .lateness = lateness + next.lateness,
                    .lateness_exact = lateness_exact && next.lateness_exact,
                    .valid = true};
  // With `earliest_start` 100, an offset of 30 and a next latest start of 120, the next run begins
  // at 130 at best, so 10 of lateness is certain. If that run has several visits, the delay may
  // make more than one of them late, so 10 is then only a lower bound.
  if (const double overshoot = earliest_start - (next.latest_start - offset); overshoot > 0) {
    joined.lateness += overshoot;
    joined.lateness_exact &= next.single_visit;
  }
  const auto& limits = route.workday;
  const bool fits = joined.distance <= limits.max_total_distance.value &&
                    joined.travel_time <= limits.max_total_travel_time.value &&
                    joined.duration <= limits.max_total_time.value && joined.earliest_departure <= joined.latest_return;
  return fits ? joined : Tw_segment{};
}

double Tw_segment::best_start(const Route& route) const {
  if (!valid) return kInfinity;
  const double allowed_wait = route.workday.max_total_time.value - duration;
  // Each unit of start before `earliest_start` is a unit waited. With `earliest_start` 200,
  // duration 300 and a time limit of 330, the route may not start before 170, even if
  // `latest_start` is 150.
  const double lowest = std::max(earliest_departure, earliest_start - allowed_wait);
  const double preferred = std::isinf(earliest_start) ? latest_start : std::min(earliest_start, latest_start);
  if (std::isfinite(preferred)) return std::max(preferred, lowest);
  // No window has a say, so any start within the inbound and outbound times is as good as another.
  return std::isfinite(lowest) ? lowest : std::min(0.0, latest_return - duration);
}

}  // namespace VRP::General
