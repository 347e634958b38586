/*
 * Improves a tour by breaking three edges and joining the pieces again in another order. Loading a
 * tour queues its nodes; each sweep takes nodes from the queue, tries their listed neighbors as
 * new successors and returns the best move it met, which is then applied and puts the nodes at its
 * breaks back in the queue. Node order, leg times and the node-to-position index describe one tour
 * and must change together. A tour has to be loaded before a run, because the searches read the
 * neighbor lists through a pointer set there.
 */
#include "travexor/vrp/tsp/three_opt_algo.h"

#include <algorithm>
#include <numeric>

#include "travexor/base/stopwatch.h"

namespace VRP::General::Simple_TSP {
namespace {

constexpr auto slot = Sequencing_context::slot;

}  // namespace

void Three_opt_algo::load_tour(const Tour& tour, const Tsp_neighbor_lists& neighbors) {
  neighbors_ = &neighbors;
  // No later step indexes position 0, so the start's entry depends on this fill.
  positions_.assign(context_.slot_count(), 0);
  queued_.assign(context_.slot_count(), false);
  queue_.clear();
  tabu_.clear();
  short_searches_.fill(0);

  Timed_tour timed{tour, {}, context_.tour_travel_time(tour)};
  for (size_t position = 0; position + 1 < tour.size(); ++position) {
    timed.legs.push_back(context_.time(tour[position], tour[position + 1]));
    enqueue(tour[position]);
  }
  restore(timed);
}

void Three_opt_algo::run(double reference) {
  const auto stopwatch = kovu::Stopwatch::Started();
  statistics_ = {};
  for (Move move = sweep(); move.i >= 0; move = sweep()) {
    apply_move(move);
    if (reference > travel_time()) break;
  }
  statistics_.seconds = stopwatch.Seconds();
  record_run();
}

Three_opt_algo::Move Three_opt_algo::sweep() {
  // Starting from the tolerance makes smaller gains lose to it. If no move wins, i stays -1, which
  // ends the run.
  Move best{.gain = context_.tie_tolerance()};
  while (!queue_.empty()) {
    ++statistics_.nodes_searched;
    const int32_t node = queue_.front();
    queue_.pop_front();
    queued_[slot(node)] = false;
    if (search_from(positions_[slot(node)], best) && context_.settings->three_opt_apply_first_improving) break;
  }
  return best;
}

bool Three_opt_algo::search_from(int i, Move& best) {
  if (is_tabu(tour()[i])) return false;
  const auto candidates = neighbors_->of(tour()[i]);
  auto remaining = static_cast<uint32_t>(candidates.size());
  bool found = false;
  for (const auto& candidate : candidates) {
    const int j = position_before(candidate.node);
    if (j == i - 1 || j == i || is_tabu(tour()[j])) continue;
    // The same move can be met from each of its three breaks, and at least one of them yields a
    // third of the gain or more. With a best gain of 9, a leg of 5 and a candidate of 3 give 2,
    // less than 3; the candidates after it are no quicker, so the loop ends.
    if (context_.settings->three_opt_partial_gain_filter >= 2 && best.gain / 3 > current_.legs[i] - candidate.time) {
      statistics_.skipped_moves += remaining * neighbors_->length();
      break;
    }
    --remaining;
    found |= search_third(i, j, candidate.time, best);
    if (found && context_.settings->three_opt_apply_first_improving) break;
  }
  return found;
}

bool Three_opt_algo::search_third(int i, int j, double new_edge_time, Move& best) {
  const double partial_gain = (current_.legs[i] - new_edge_time) + current_.legs[j];
  const auto candidates = neighbors_->of(tour()[j]);
  auto remaining = static_cast<uint32_t>(candidates.size());
  bool found = false;
  for (const auto& candidate : candidates) {
    const int k = position_before(candidate.node);
    // The third break must lie after j and before i, going round the tour. For i = 2 and j = 5, k
    // may be 1 or 7; with k = 3, the new edge from 5 to 4 would close positions 4 and 5 into a
    // loop of their own.
    const bool between = i <= j ? k < i || k > j : j < k && k < i;
    if (!between || is_tabu(tour()[k])) continue;
    if (context_.settings->three_opt_partial_gain_filter >= 1 && 2 * best.gain / 3 > partial_gain - candidate.time) {
      statistics_.skipped_moves += remaining;
      break;
    }
    --remaining;
    const double closing_time = context_.time(tour()[k], tour()[i + 1]);
    // Subtracting a negative time would pass for a gain.
    if (closing_time < 0) continue;
    const double gain = ((current_.legs[k] - closing_time) - candidate.time) + partial_gain;
    found |= consider({i, j, k, gain}, new_edge_time + candidate.time + closing_time, best);
    if (found && context_.settings->three_opt_apply_first_improving) break;
  }
  return found;
}

bool Three_opt_algo::consider(const Move& move, double added_time, Move& best) {
  ++statistics_.evaluated_moves;
  // The negated test also turns down a NaN gain, which an infinite leg less an infinite closing
  // time gives.
  if (!(move.gain > 0)) return false;
  // With a tolerance of 0, rounding alone could make a move and its reverse both look like gains.
  if (move.gain <= std::max(context_.tie_tolerance(), added_time * kRelativeTolerance)) {
    ++statistics_.rounding_gains;
    return false;
  }
  if (move.gain <= best.gain) {
    ++statistics_.outdone_moves;
    return false;
  }
  ++statistics_.new_best_moves;
  best = move;
  return true;
}

void Three_opt_algo::apply_move(const Move& move) {
  std::array breaks{move.i, move.j, move.k};
  for (const int position : breaks) enqueue(tour()[position]);
  // Tabu nodes are taken off the queue without a search, so they have to rejoin it once the ban is
  // lifted.
  if (static_cast<int32_t>(++statistics_.applied_moves) == context_.settings->three_opt_tabu_tenure) {
    for (const int32_t node : tabu_) enqueue(node);
    tabu_.clear();
  }
  // The breaks are in cyclic order, so sorting them keeps the move: 5, 1, 3 and 1, 3, 5 add the
  // same three edges.
  std::ranges::sort(breaks);
  exchange_segments(breaks[0], breaks[1], breaks[2]);
  requeue(breaks[0]);
}

void Three_opt_algo::exchange_segments(int a, int b, int c) {
  auto& [nodes, legs, total] = current_;
  std::rotate(nodes.begin() + a + 1, nodes.begin() + b + 1, nodes.begin() + c + 1);
  std::rotate(legs.begin() + a + 1, legs.begin() + b + 1, legs.begin() + c + 1);
  // Legs within a segment moved along with it; just the three joints are new. For a = 1, b = 3, c
  // = 6 they follow positions 1, 4 and 6.
  for (const int seam : {a, a + c - b, c}) legs[seam] = context_.time(nodes[seam], nodes[seam + 1]);
  // A fresh sum keeps rounding errors from piling up over many moves.
  total = std::accumulate(legs.begin(), legs.end(), 0.0);
  index_positions(a + 1, c);
}

void Three_opt_algo::restore(const Timed_tour& tour) {
  current_ = tour;
  index_positions(1, last_position());
}

void Three_opt_algo::enqueue(int32_t node) {
  if (queued_[slot(node)]) return;
  queued_[slot(node)] = true;
  queue_.push_back(node);
}

void Three_opt_algo::requeue(int first_position) {
  const int count = last_position() + 1;
  if (!context_.settings->three_opt_use_dont_look_bits) {
    for (int position = 0; position < count; ++position) enqueue(tour()[position]);
  }
  // Needs the positions already updated by the exchange. With 10 positions and a first position of
  // 4, position 2 sorts as 12, behind position 9.
  std::ranges::sort(queue_, {}, [&](int32_t node) {
    const int position = positions_[slot(node)];
    return position < first_position ? position + count : position;
  });
}

bool Three_opt_algo::is_tabu(int32_t node) const { return std::ranges::find(tabu_, node) != tabu_.end(); }

void Three_opt_algo::record_run() {
  totals_.seconds += statistics_.seconds;
  for (const Counter& counter : kCounters) totals_.*counter.value += statistics_.*counter.value;
  ++short_searches_[std::min<size_t>(statistics_.applied_moves, short_searches_.size() - 1)];
}

// The end is told by its node, not by the index: on a round trip the index holds 0 for that node.
int Three_opt_algo::position_before(int32_t node) const {
  return node == tour().back() ? last_position() : positions_[slot(node)] - 1;
}

void Three_opt_algo::index_positions(int first, int last) {
  for (int position = first; position <= last; ++position) positions_[slot(tour()[position])] = position;
}

}  // namespace VRP::General::Simple_TSP
