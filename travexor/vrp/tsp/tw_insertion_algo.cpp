/*
 * Grows a route from the two depots alone, one visit at a time. Each round tries the remaining
 * candidates at the positions between the depots, inserts the one with the best objective and
 * rebuilds the segment table, which the next round's trials are assembled from. The rounds stop
 * when no trial is good enough.
 */
#include "travexor/vrp/tsp/tw_insertion_algo.h"

#include "travexor/vrp/tsp/tw_trial_route.h"

namespace VRP::General {
namespace {

bool has_priority(const Tw_visit& visit) { return visit.order->assignment_rule == Assignment_rule::kPreserveRoute; }

}  // namespace

Tw_sequence Tw_insertion_algo::run(const Tw_visit_set& visits) {
  sequence_ = {visits.sequence().front(), visits.sequence().back()};
  table_.build(judge_.context(), sequence_);
  candidates_.clear();
  for (const Tw_visit* visit : visits.order_visits()) {
    candidates_.push_back({{visit, {}}, Tw_segment::init_from_visit(*visit, *judge_.context().route)});
  }
  insert_all(true);
  // Takes in the rest, including priority visits that found no place in the first pass.
  insert_all(false);
  return sequence_;
}

void Tw_insertion_algo::insert_all(bool only_priority) {
  while (const std::optional<Insertion> best = find_best_insertion(only_priority)) {
    sequence_.insert(sequence_.begin() + best->position, candidates_[best->candidate].entry.visit);
    table_.build(judge_.context(), sequence_);
    // The last candidate fills the gap, so indexes from this round are void afterwards, and the
    // visit must be inserted before this.
    candidates_[best->candidate] = candidates_.back();
    candidates_.pop_back();
  }
}

std::optional<Tw_insertion_algo::Insertion> Tw_insertion_algo::find_best_insertion(bool only_priority) const {
  std::optional<Insertion> best;
  Tw_objective best_objective = Tw_objective::worst();
  for (int position = 1; position < std::ssize(sequence_); ++position) {
    const Tw_run before = table_.segment(0, position - 1);
    const Tw_run after = table_.from(position);
    for (size_t index = 0; index < candidates_.size(); ++index) {
      const Candidate& candidate = candidates_[index];
      const Tw_visit& visit = *candidate.entry.visit;
      // A place counts if the visit is related to at least one of its new neighbors.
      if (!schedule_.related(before.back(), visit) && !schedule_.related(visit, after.front())) continue;
      if (only_priority && !has_priority(visit)) continue;
      const Tw_trial_route trial(judge_, {before, {&candidate.summary, {&candidate.entry, 1}}, after});
      if (const auto objective = trial.objective_if_better(best_objective)) {
        best = {index, position};
        best_objective = *objective;
      }
    }
  }
  return best;
}

}  // namespace VRP::General
