/*
 * Prices a route assembled from ready-made runs, joining their summaries instead of visiting every
 * stop. A candidate is first held against a constant-time bound; only if that beats the rival is
 * the start checked against the limits and the lateness made exact, walking the visits where the
 * summary cannot tell.
 */
#include "travexor/vrp/tsp/tw_trial_route.h"

#include <algorithm>

namespace VRP::General {

Tw_trial_route::Tw_trial_route(const Tw_judge& judge, std::initializer_list<Tw_run> runs) : judge_(judge) {
  for (const Tw_run& run : runs) append(run);
}

void Tw_trial_route::append(const Tw_run& run) {
  Impedance leg{};
  if (piece_count_ == 0) {
    summary_ = *run.summary;
  } else if (valid()) {
    leg = judge_.context().leg(pieces_[piece_count_ - 1].run.back().node, run.front().node);
    summary_ = summary_.followed_by(leg, *run.summary, *judge_.context().route);
  }
  // The piece is stored even when the route is already invalid, and `at` throws beyond
  // `kMostRuns`.
  pieces_.at(piece_count_++) = {run, leg.time};
}

std::optional<Tw_trial_route::Evaluation> Tw_trial_route::evaluate(double start) const {
  if (!valid()) return std::nullopt;
  // With `earliest_start` 100 and duration 50, a start at 80 waits 20 and still ends at 150.
  const double end = std::max(summary_.earliest_start, start) + summary_.duration;
  // The time limit is tested as `best_start` applies it, so that a start chosen to meet it exactly does meet it.
  const double allowed_wait = judge_.context().route->workday.max_total_time.value - summary_.duration;
  if (start > summary_.latest_hard_start || start < summary_.earliest_start - allowed_wait ||
      start < summary_.earliest_departure || end > summary_.latest_return) {
    return std::nullopt;
  }
  const bool known = start <= summary_.latest_start && summary_.lateness_exact;
  return Evaluation{end, known ? summary_.lateness : walk_lateness(start)};
}

double Tw_trial_route::walk_lateness(double start) const {
  double time = start;
  double lateness = 0;
  for (const Piece& piece : std::span(pieces_).first(piece_count_)) {
    for (const Tw_entry& entry : piece.run.entries) {
      // A run's first entry holds the leg from its neighbour in the table, which may not precede
      // it here, so the leg between the pieces replaces it.
      time += &entry == piece.run.entries.data() ? piece.leg_time : entry.leg.time;
      lateness += std::max(0.0, time - entry.visit->soft_end);
      time = std::max(time, entry.visit->window_start) + entry.visit->service_time;
    }
  }
  return lateness;
}

Tw_objective Tw_trial_route::objective() const {
  const double start = best_start();
  const std::optional<Evaluation> evaluation = evaluate(start);
  if (!evaluation) return {};
  // The time charged runs from start to end and so includes waiting.
  return {judge_.cost(evaluation->end_time - start, summary_.distance, evaluation->lateness), summary_.travel_time};
}

Tw_objective Tw_trial_route::bound() const {
  const double start = best_start();
  const double duration = summary_.duration + std::max(0.0, summary_.earliest_start - start);
  // Starting later than `latest_start` adds at least that delay to the lateness, possibly more
  // when several visits become late.
  const double lateness = summary_.lateness + std::max(0.0, start - summary_.latest_start);
  return {judge_.cost(duration, summary_.distance, lateness), summary_.travel_time};
}

std::optional<Tw_objective> Tw_trial_route::objective_if_better(const Tw_objective& rival) const {
  // Validity is tested first because the bound of an invalid summary would be worked out from
  // infinite times.
  if (!valid() || !judge_.better(bound(), rival)) return std::nullopt;
  const Tw_objective exact = objective();
  return judge_.better(exact, rival) ? std::optional(exact) : std::nullopt;
}

}  // namespace VRP::General
