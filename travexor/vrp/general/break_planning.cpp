/*
 * Searches for break positions by trial: the break goes into a copy of the sequence, the copy is
 * evaluated, and feasible results are compared. One entry point fills a sequence slot by slot
 * without revisiting earlier choices; the other looks for a better spot for a single break.
 */
#include "travexor/vrp/general/break_planning.h"

#include "travexor/vrp/general/folder.h"
#include "travexor/vrp/general/insertion_positions.h"

namespace VRP::General {
namespace {

/// The best place in `range` for a break that `sequence` lacks; a tie keeps the lower position.
std::optional<Break_choice> best_break_position(const Route_record& route, const Route_sequence& sequence,
                                                const Stop& rest, Position_range range,
                                                std::optional<Break_choice> best = std::nullopt) {
  const int known = best ? best->position : kNone;
  for (int position = range.low; position <= range.high; ++position) {
    // The starting choice already has its evaluation.
    if (position == known) continue;
    Route_sequence trial = sequence;
    trial.insert_stop(position, rest);
    if (trial.evaluate()) continue;
    const Route_evaluation evaluation = route.evaluation_of(trial);
    if (!best || route.folder().comparator().better_insertion(evaluation, best->evaluation)) {
      best = {position, evaluation};
    }
  }
  return best;
}

}  // namespace

bool place_breaks(const Route_record& route, Route_sequence& sequence) {
  int previous = 0;
  for (int slot = 0; slot < std::ssize(route.definition().breaks); ++slot) {
    const Stop rest = Stop::of_break(route.definition(), slot);
    // Starting behind the previous break keeps the slots in order, and the upper bound keeps the
    // break before the last stop. On failure the sequence keeps the breaks inserted so far.
    const auto choice = best_break_position(route, sequence, rest, {previous + 1, sequence.size() - 1});
    if (!choice) return false;
    sequence.insert_stop(choice->position, rest);
    previous = choice->position;
  }
  return sequence.evaluate() == 0;
}

std::optional<Break_choice> best_break_move(const Route_record& route, int position) {
  Route_sequence without = route.sequence();
  const Stop rest = without[position];
  without.remove_stop(position);
  // Positions refer to the list without the break; the range widens until another break or an end
  // of the route stops it.
  Position_range range{position, position};
  while (range.low > 1 && !without[range.low - 1].is_break()) --range.low;
  while (range.high < without.size() - 1 && !without[range.high].is_break()) ++range.high;
  // The present position is the starting choice, so the result is never empty.
  const auto best = best_break_position(route, without, rest, range, Break_choice{position, route.evaluation()});
  return best->position == position ? std::nullopt : best;
}

}  // namespace VRP::General
