#include "travexor/vrp/tsp/tw_backward_insertion.h"

#include <algorithm>

#include "travexor/vrp/tsp/tw_trial_route.h"
#include "travexor/vrp/tsp/tw_visit_set.h"

namespace VRP::General {

// Improves a given order of visits by passing over the route from front to back and pulling single
// visits forward. Each trial is put together from segments of the table, without touching the
// sequence. The passes end when one moves nothing or the descent does not accept the objective.
void Tw_backward_insertion::run(std::vector<const Order*>& orders) {
  const Tw_visit_set visits(judge_.context(), orders);
  Tw_sequence sequence = visits.sequence();
  update_objective(sequence);
  Tw_descent descent;
  while (descent.advance_to(objective_) && run_pass(sequence)) {
  }
  orders = orders_of(sequence);
}

bool Tw_backward_insertion::run_pass(Tw_sequence& sequence) {
  bool moved = false;
  for (int position = 2; position + 1 < std::ssize(sequence); ++position) {
    const std::optional<int> place = find_earlier_place(position);
    if (!place) continue;
    // With place 2 and position 5, the visit at 5 goes to 2 and those at 2 to 4 shift back by one.
    std::rotate(sequence.begin() + *place, sequence.begin() + position, sequence.begin() + position + 1);
    update_objective(sequence);
    moved = true;
  }
  return moved;
}

std::optional<int> Tw_backward_insertion::find_earlier_place(int position) const {
  for (int place = 1; place < position; ++place) {
    const Tw_trial_route trial(judge_, {table_.segment(0, place - 1), table_.segment(position, position),
                                        table_.segment(place, position - 1), table_.from(position + 1)});
    // The first place that improves is taken, not the best one.
    if (trial.objective_if_better(objective_)) return place;
  }
  return std::nullopt;
}

void Tw_backward_insertion::update_objective(const Tw_sequence& sequence) {
  table_.build(judge_.context(), sequence);
  objective_ = Tw_trial_route(judge_, {table_.from(0)}).objective();
}

}  // namespace VRP::General
