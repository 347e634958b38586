#pragma once

#include <array>
#include <initializer_list>
#include <optional>

#include "travexor/vrp/tsp/tw_objective.h"
#include "travexor/vrp/tsp/tw_segment_table.h"

namespace VRP::General {

/// A route, or the beginning of one, put together from a few runs of segment tables.
class Tw_trial_route {
 public:
  struct Evaluation {
    double end_time;
    double lateness;
  };

  Tw_trial_route(const Tw_judge& judge, std::initializer_list<Tw_run> runs);

  void append(const Tw_run& run);

  bool valid() const { return summary_.valid; }
  double best_start() const { return summary_.best_start(*judge_.context().route); }

  /// Nothing if the route cannot start at that time.
  std::optional<Evaluation> evaluate(double start) const;

  /// At the best start.
  Tw_objective objective() const;

  /// The objective if it is better than the rival's. Most trials fail on a bound that takes constant time.
  std::optional<Tw_objective> objective_if_better(const Tw_objective& rival) const;

 private:
  static constexpr int kMostRuns = 6;

  struct Piece {
    Tw_run run;
    double leg_time;  ///< From the piece before.
  };

  Tw_objective bound() const;
  double walk_lateness(double start) const;

  const Tw_judge& judge_;
  Tw_segment summary_;
  std::array<Piece, kMostRuns> pieces_;
  int piece_count_ = 0;
};

}  // namespace VRP::General
