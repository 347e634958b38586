/*
 * Improves a time-window route by local search, then tries to leave the local optimum with kicks
 * that shuffle a few neighboring visits. A working sequence is changed in place while the best one
 * is kept apart; a kick that leads to nothing better is undone by loading the best again. Moves
 * are judged on runs taken from two segment tables, one of the working sequence and one of its
 * reverse, so both must be rebuilt after each change. Look flags limit the search to visits near
 * recent changes.
 */
#include "travexor/vrp/tsp/tw_local_search_algo.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>

#include "travexor/vrp/tsp/tw_trial_route.h"

namespace VRP::General {

Tw_objective Tw_local_search_algo::improve(Tw_sequence& sequence) {
  // The extra flag at the end is shared by the depots.
  look_flags_.assign(judge_.context().slot_count() + 1, true);
  load(sequence);
  // The given route is the first best, so the result is never worse than the input.
  best_sequence_ = working_;
  best_ = current_;

  local_search(false);
  keep_if_best();
  // A kick needs a full window of visits between the depots.
  if (last() > kKickWidth) kick_and_search();

  sequence = best_sequence_;
  return best_;
}

void Tw_local_search_algo::load(const Tw_sequence& sequence) {
  working_ = sequence;
  refresh();
}

void Tw_local_search_algo::refresh() {
  table_.build(judge_.context(), working_);
  reversed_table_.build(judge_.context(), Tw_sequence(working_.rbegin(), working_.rend()));
  current_ = Tw_trial_route(judge_, {table_.from(0)}).objective();
}

bool Tw_local_search_algo::keep_if_best() {
  if (!judge_.better(current_, best_)) return false;
  best_ = current_;
  best_sequence_ = working_;
  return true;
}

void Tw_local_search_algo::local_search(bool only_related) {
  Tw_descent descent;
  for (bool moved = true; moved && descent.advance_to(current_);) {
    moved = false;
    // Position a needs two segments of at least one visit and the end behind it, hence the 3.
    for (int position = 0; position + 3 <= last(); ++position) {
      // The flag is cleared before the search, so that a move found here can set it again.
      if (!std::exchange(look_flag(*working_[position]), false)) continue;
      if (const std::optional<Tw_move> move = search_moves(position, only_related)) {
        apply_move(*move);
        moved = true;
      }
    }
  }
}

std::optional<Tw_local_search_algo::Tw_move> Tw_local_search_algo::search_moves(int a, bool only_related) const {
  // Has to be static: the move returned keeps a pointer to its family.
  static constexpr Move_family kFamilies[] = {
      {false, false, true, 1, 1, 1},
      {false, true, true, 1, 1, 2},
      {true, false, true, 2, 2, 1},
      {true, true, false, 2, 2, 1},
  };
  for (const Move_family& family : kFamilies) {
    for (int b = a + family.least_first; b + family.visits_kept_for_second < last(); ++b) {
      // A larger b would only lengthen this reversed run, which would still contain the invalid
      // part.
      if (family.reverse_first && !run_of(a + 1, b, true).summary->valid) break;
      if (const auto move = grow_second_segment(family, a, b, only_related)) return move;
    }
  }
  return std::nullopt;
}

std::optional<Tw_local_search_algo::Tw_move> Tw_local_search_algo::grow_second_segment(const Move_family& family, int a,
                                                                                       int b, bool only_related) const {
  const Tw_run head = table_.segment(0, a);
  const Tw_run first = run_of(a + 1, b, family.reverse_first);
  const auto may_join = [&](const Tw_run& from, const Tw_run& to) {
    return !only_related || schedule_.related(from.back(), to.front());
  };
  for (int c = b + family.least_second; c < last(); ++c) {
    const Tw_run second = run_of(b + 1, c, family.reverse_second);
    const Tw_run& earlier = family.exchange ? second : first;
    const Tw_run& later = family.exchange ? first : second;
    const Tw_run tail = table_.from(c + 1);
    const bool head_joins = may_join(head, earlier);
    const bool middle_joins = may_join(earlier, later);
    // One new adjacency stays the same however far the second segment grows.
    if (!(family.exchange && family.reverse_second ? middle_joins : head_joins)) break;
    if (!head_joins || !middle_joins || !may_join(later, tail)) continue;

    Tw_trial_route trial(judge_, {head, earlier, later});
    // The tail is still missing here. If even this part is no better than the whole current route,
    // the second segment is not grown further.
    if (!trial.objective_if_better(current_)) break;
    trial.append(tail);
    if (trial.objective_if_better(current_)) return Tw_move{&family, a, b, c};
  }
  return std::nullopt;
}

void Tw_local_search_algo::apply_move(const Tw_move& move) {
  const auto after = [&](int position) { return working_.begin() + position + 1; };
  if (move.family->reverse_first) std::reverse(after(move.a), after(move.b));
  if (move.family->reverse_second) std::reverse(after(move.b), after(move.c));
  // The rotation comes last because a, b and c refer to positions before the exchange.
  if (move.family->exchange) std::rotate(after(move.a), after(move.b), after(move.c));
  for (const int position : {move.a, move.b, move.c}) look_flag(*working_[position]) = true;
  refresh();
}

void Tw_local_search_algo::kick_and_search() {
  // From here on, searches start from the visits that a kick flags.
  std::ranges::fill(look_flags_, false);
  std::vector<int> candidates = build_kick_candidates();
  size_t next = 0;
  for (int iteration = 0; iteration < last() && next < candidates.size(); ++iteration) {
    const int position = candidates[next++];
    const std::optional<Tw_kick> kick = choose_kick(position);
    if (!kick) return;
    apply_kick(position, *kick);
    local_search(true);
    if (keep_if_best()) {
      // The positions belong to the route before the improvement, so they are drawn anew and the
      // walk starts over.
      candidates = build_kick_candidates();
      next = 0;
    } else {
      load(best_sequence_);
    }
  }
}

std::vector<int> Tw_local_search_algo::build_kick_candidates() {
  // Window starts run from 1 to last() - kKickWidth, which keeps both depots out of the window.
  std::vector<int> positions(last() - kKickWidth);
  std::iota(positions.begin(), positions.end(), 1);
  const size_t count = std::min<size_t>(schedule_.related_count(), positions.size());

  if (const std::vector<int> late = late_positions(); !late.empty()) {
    std::vector<int> scores(working_.size());
    for (const int position : positions) scores[position] = kick_score(position, late);
    std::ranges::stable_sort(positions, std::greater(), [&](int position) { return scores[position]; });
    // With ten positions and a count of 4, a route with late visits gets its four highest scores
    // in random order; one without gets four random positions.
    positions.resize(count);
  }
  random_.shuffle(positions);
  positions.resize(count);
  return positions;
}

std::vector<int> Tw_local_search_algo::late_positions() const {
  const Tw_run route = table_.from(0);
  std::vector<int> late;
  double time = route.summary->best_start(*judge_.context().route);
  for (int position = 0; position <= last(); ++position) {
    const auto& [visit, leg] = route.entries[position];
    // The leg leads to this visit, and lateness is judged on arrival, before any wait. An arrival
    // at 95 with a window start of 100 and a service time of 10 means leaving at 110.
    time += leg.time;
    if (visit->soft_end < time) late.push_back(position);
    time = std::max(time, visit->window_start) + visit->service_time;
  }
  return late;
}

int Tw_local_search_algo::kick_score(int position, const std::vector<int>& late) const {
  const Tw_visit& visit = *working_[position];
  // The list must not be empty. Positions up to the last late visit get a head start, since a
  // shuffle behind it leaves the visits before it in place.
  int score = position <= late.back();
  for (const int late_position : late) {
    const Tw_visit& late_visit = *working_[late_position];
    score += schedule_.closely_related(visit, late_visit) + schedule_.closely_related(late_visit, visit) +
             schedule_.related(visit, late_visit);
  }
  return score;
}

std::optional<Tw_local_search_algo::Tw_kick> Tw_local_search_algo::choose_kick(int position) const {
  // The orders of four visits that keep no edge into, inside or out of the window.
  static constexpr int kShuffles[][kKickWidth] = {{1, 0, 3, 2}, {1, 3, 0, 2}, {1, 3, 2, 0}, {2, 0, 3, 1},
                                                  {2, 1, 3, 0}, {3, 0, 2, 1}, {3, 1, 0, 2}, {3, 2, 1, 0}};
  std::optional<Tw_kick> best;
  // Starting from the worst objective, not the current one, lets a kick make the route worse for a
  // while.
  Tw_objective best_objective = Tw_objective::worst();
  for (const auto& shuffle : kShuffles) {
    Tw_kick kick;
    Tw_trial_route trial(judge_, {table_.segment(0, position - 1)});
    for (int i = 0; i < kKickWidth; ++i) {
      // At position 5, the shuffle 1, 0, 3, 2 takes the visits from 6, 5, 8 and 7.
      const int source = position + shuffle[i];
      kick[i] = working_[source];
      trial.append(table_.segment(source, source));
    }
    trial.append(table_.from(position + kKickWidth));
    if (const auto objective = trial.objective_if_better(best_objective)) {
      best = kick;
      best_objective = *objective;
    }
  }
  return best;
}

void Tw_local_search_algo::apply_kick(int position, const Tw_kick& kick) {
  // The kick holds the same visits as the window it overwrites, so none is lost or doubled.
  std::ranges::copy(kick, working_.begin() + position);
  for (const Tw_visit* kicked : kick) {
    for (const Tw_visit* visit : working_) {
      if (visit == kicked || schedule_.closely_related(*visit, *kicked) || schedule_.closely_related(*kicked, *visit)) {
        look_flag(*visit) = true;
      }
    }
  }
  refresh();
}

Tw_run Tw_local_search_algo::run_of(int from, int to, bool reversed) const {
  // Position p is found at last() - p in the reversed table. With last() = 9, the run 3 to 5 is
  // its segment 4 to 6, which reads 5, 4, 3.
  return reversed ? reversed_table_.segment(last() - to, last() - from) : table_.segment(from, to);
}

char& Tw_local_search_algo::look_flag(const Tw_visit& visit) {
  return visit.is_depot() ? look_flags_.back() : look_flags_[Sequencing_context::slot(visit.node)];
}

}  // namespace VRP::General
