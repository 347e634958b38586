/*
 * Rebuilds the tour between the context's end nodes, then goes through it once from front to back
 * and moves each node to the first earlier place that does not lengthen the tour beyond the tie
 * tolerance. Input entries at an end node are taken out first and put back afterwards.
 */
#include "travexor/vrp/tsp/backward_node_insertion.h"

#include <algorithm>
#include <cmath>

namespace VRP::General {

Backward_node_insertion::Result Backward_node_insertion::improve_sequence(Tour& sequence) {
  load_sequence(sequence);
  bool improved = false;
  for (int position = 2; position + 1 < std::ssize(tour_); ++position) {
    const std::optional<int> place = find_earlier_place(position);
    if (!place) continue;
    // The nodes from `place` on shift up by one and those after `position` stay, so the loop can
    // go on with the next position.
    std::rotate(tour_.begin() + *place, tour_.begin() + position, tour_.begin() + position + 1);
    improved = true;
  }
  sequence = tour_;
  if (start_in_input_) sequence.insert(sequence.begin(), context_.start_node());
  if (end_in_input_) sequence.push_back(context_.end_node());
  return {context_.tour_travel_time(tour_), improved};
}

void Backward_node_insertion::load_sequence(const Tour& sequence) {
  start_in_input_ = end_in_input_ = false;
  tour_ = {context_.start_node()};
  for (size_t i = 1; i + 1 < sequence.size(); ++i) {
    if (sequence[i] == context_.start_node()) {
      start_in_input_ = true;
    } else if (sequence[i] == context_.end_node()) {
      end_in_input_ = true;
    } else {
      tour_.push_back(sequence[i]);
    }
  }
  tour_.push_back(context_.end_node());
}

std::optional<int> Backward_node_insertion::find_earlier_place(int position) const {
  const auto time = [&](int from, int to) { return context_.time(tour_[from], tour_[to]); };
  const double arriving = time(position - 1, position);
  const double leaving = time(position, position + 1);
  const double bypass = time(position - 1, position + 1);
  // Written as a negation so that an undefined time is rejected as well.
  if (!(leaving < bypass)) return std::nullopt;

  for (int place = 1; place < position; ++place) {
    const double in = time(place - 1, position);
    const double out = time(position, place);
    if (!std::isfinite(in) || !std::isfinite(out)) continue;
    // Three old legs less three new ones: 4 + 6 + 3 against 2 + 5 + 6 gives 0, which is enough to
    // move.
    const double gain = arriving + time(place - 1, place) + leaving - in - out - bypass;
    if (gain >= -context_.tie_tolerance()) return place;
  }
  return std::nullopt;
}

}  // namespace VRP::General
