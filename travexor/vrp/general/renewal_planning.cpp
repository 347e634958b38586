/*
 * Decides where an overloaded route visits a depot again and edits the stop list to match.
 * `insert_renewals` walks the stretches between depot visits, takes the useful range of positions
 * from the load profile and has `place_renewal_in_range` search it backwards, which compares the
 * depots at one position through `best_renewal_at`. `rebuild_renewals` does this on a copy, so the
 * route stays as it was unless the new placement is feasible and compares better.
 */
#include "travexor/vrp/general/renewal_planning.h"

#include <utility>

#include "travexor/vrp/general/folder.h"
#include "travexor/vrp/general/insertion_evaluator.h"

namespace VRP::General {

std::optional<Renewal_choice> best_renewal_at(const Route_record& route, const Route_sequence& sequence, int position) {
  Insertion_evaluator evaluator(route, sequence);
  Route_evaluation evaluation{.stats = sequence.order_stats()};
  std::optional<Renewal_choice> best;
  for (const auto& [depot_id, renewal] : route.definition().renewals) {
    if (evaluator.try_position(Stop::of_renewal(renewal), position, kInfiniteCost, evaluation)) continue;
    if (!best || route.folder().comparator().better_insertion(evaluation, best->evaluation)) {
      best = {&renewal, position, evaluation};
    }
  }
  return best;
}

std::optional<Renewal_choice> place_renewal_in_range(const Route_record& route, const Route_sequence& sequence,
                                                     Position_range range) {
  for (int position = range.high; position >= range.low; --position) {
    if (auto choice = best_renewal_at(route, sequence, position)) return choice;
  }
  return std::nullopt;
}

bool insert_renewals(const Route_record& route, Route_sequence& sequence, int max_count) {
  // After an insertion, the next depot visit after `from` is the new renewal, so the rest of the
  // stretch is checked in turn.
  for (int from = 0; from < sequence.size() - 1; from = next_depot_visit(sequence.stops(), from + 1)) {
    const int to = next_depot_visit(sequence.stops(), from + 1);
    const Capacity_check check = sequence.load_profile().check_removal_capacity(sequence.stops(), from, to);
    if (check.verdict == Capacity_check::kFits) continue;
    // The budget is used up only by stretches that need a renewal, since the earlier tests leave
    // first.
    if (check.verdict == Capacity_check::kOverloaded || max_count-- == 0) return false;
    const std::optional<Renewal_choice> choice = place_renewal_in_range(route, sequence, {check.low, check.high});
    if (!choice) return false;
    sequence.insert_stop(choice->position, Stop::of_renewal(*choice->renewal));
    // Refreshes the load profile that the next check reads. An overload is tolerated here because
    // later stretches may still need their renewal.
    if (sequence.evaluate() & ~Violation::kCapacities) return false;
  }
  return true;
}

void rebuild_renewals(Route_record& route) {
  const int count = route.sequence().renewal_count();
  if (count == 0) return;
  Route_sequence fresh = route.sequence();
  fresh.remove_renewals();
  if ((fresh.evaluate() & ~Violation::kCapacities) || !insert_renewals(route, fresh, count) || fresh.evaluate()) return;
  if (route.folder().comparator().better_insertion(route.evaluation_of(fresh), route.evaluation())) {
    route.commit(std::move(fresh));
  }
}

}  // namespace VRP::General
