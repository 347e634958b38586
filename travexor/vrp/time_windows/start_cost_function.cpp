/*
 * Each merged stop edits one sorted list of breakpoints: its hard end cuts the list, its soft end
 * steepens what lies above, and its gap and opening turn stretches into waiting. Stops have to be
 * merged last first, because every edit assumes that the list already describes the route behind
 * the stop. The search then needs one candidate per piece at most, since the cost is linear within
 * a piece.
 */
#include "travexor/vrp/time_windows/start_cost_function.h"

#include <algorithm>

namespace VRP::General {

using Cost_node = Start_cost_function::Cost_node;

bool Start_cost_function::merge(const Window_record& record) {
  if (record.part_count == 0) return true;
  if (nodes_.empty()) {
    nodes_.push_back({.x = record.first.lo, .waiting = true});
    bounded_ = false;
    end_slope_ = 0;
  }
  if (record.first.lo > latest_start() && !nearly_equal(record.first.lo, latest_start())) return false;

  // A second window that opens after the latest start is out of reach, so the end of the first one
  // bounds the stop instead.
  const bool uses_second = record.part_count == 2 && record.second.lo <= latest_start();
  const Window_part& last = uses_second ? record.second : record.first;
  cut_at(last.hard);
  add_lateness_after(last.soft);
  if (!uses_second || skip_gap(record.first.hard, record.second.lo)) {
    // The check above lets `lo` pass the latest start by rounding. Without the minimum, that would
    // add a breakpoint beyond the hard end.
    wait_until(std::min(record.first.lo, latest_start()));
  }
  return true;
}

/// The index of the first breakpoint at or above x; the number of breakpoints if there is none.
size_t Start_cost_function::piece_of(double x) const {
  return std::ranges::lower_bound(nodes_, x, {}, &Cost_node::x) - nodes_.begin();
}

/// Makes x a breakpoint, and returns its index.
size_t Start_cost_function::breakpoint_at(double x) {
  const size_t index = piece_of(x);
  if (index == nodes_.size()) {
    nodes_.push_back(beyond_last(x));
  } else if (nodes_[index].x != x) {
    // The new lower part keeps the slope and the late count. A waiting piece that ends at 10 with
    // no wait yields a wait of 3 at 7.
    nodes_.insert(nodes_.begin() + index, nodes_[index].at(x));
  }
  return index;
}

Cost_node Start_cost_function::beyond_last(double x) const {
  const Cost_node& last = nodes_.back();
  return {
      .x = x, .violation = last.violation + (x - last.x) * end_slope_, .late_count = end_slope_, .slope = end_slope_};
}

void Start_cost_function::make_waiting(size_t index) {
  Cost_node& node = nodes_[index];
  // Every start in the piece now reaches the rest of the route at the same moment, so the
  // violation stays at its value at the upper end.
  node.slope = 0;
  node.waiting = true;
  // A piece that only rounding has opened makes no stop late.
  if (index == 1 && node.violation == 0 && nearly_equal(node.x, nodes_[0].x)) node.late_count = 0;
}

void Start_cost_function::cut_at(double hard_end) {
  if (hard_end >= latest_start()) return;
  // With a first breakpoint at 10 that has no wait, a hard end of 6 leaves a single breakpoint at
  // 6 with a wait of 4.
  nodes_.resize(breakpoint_at(hard_end) + 1);
  bounded_ = true;
}

void Start_cost_function::add_lateness_after(double soft_end) {
  if (soft_end >= latest_start()) return;
  // The soft end itself is still on time and is skipped. With a soft end of 8, a breakpoint at 10
  // gains 2 of violation.
  for (size_t index = breakpoint_at(soft_end) + 1; index < nodes_.size(); ++index) {
    Cost_node& node = nodes_[index];
    node.violation += node.x - soft_end;
    ++node.late_count;
    ++node.slope;
  }
  ++end_slope_;
}

/// Makes starts inside the gap wait for its end. False if all starts up to there wait for a later stop anyway.
bool Start_cost_function::skip_gap(double gap_start, double gap_end) {
  if (piece_of(gap_end) == 0) return false;
  const size_t before = breakpoint_at(gap_start);
  // Inserting the upper breakpoint second keeps the index `before` valid.
  const size_t after = breakpoint_at(gap_end);
  if (after == before) return true;
  nodes_.erase(nodes_.begin() + before + 1, nodes_.begin() + after);
  make_waiting(before + 1);
  return true;
}

void Start_cost_function::wait_until(double opening) {
  size_t first = piece_of(opening);
  // A flat waiting piece needs no split: if it waits until 10 and the stop opens at 7, a start at
  // 5 waits 2 + 3, the same 5 as before.
  if (first == nodes_.size() || !nodes_[first].waiting || nodes_[first].slope > 0) {
    first = breakpoint_at(opening);
    make_waiting(first);
  }
  nodes_.erase(nodes_.begin(), nodes_.begin() + first);
}

std::optional<Cost_node> Start_cost_function::best_start(const Limits& limits, double weight) const {
  if (limits.earliest_start > nodes_.back().x) {
    return bounded_ ? std::nullopt : std::optional(beyond_last(limits.earliest_start));
  }
  std::optional<Cost_node> best;
  double best_cost = kInfiniteCost;
  const size_t first = piece_of(limits.earliest_start);
  for (size_t index = std::min(piece_of(limits.latest_start) + 1, nodes_.size()); index-- > first;) {
    const std::optional<Cost_node> candidate = best_in_piece(index, limits, weight);
    if (!candidate) continue;
    const double cost = weight * candidate->violation + candidate->wait;
    // The pieces are visited downwards and a tie replaces the best so far, which leaves the
    // earliest start.
    if (CompareWithTolerance(cost, best_cost) > 0) continue;
    best = candidate;
    best_cost = cost;
  }
  return best;
}

/// Nothing if no start of the piece is allowed, or if its best is the lower end, which belongs to the piece below.
std::optional<Cost_node> Start_cost_function::best_in_piece(size_t index, const Limits& limits, double weight) const {
  const Cost_node& node = nodes_[index];
  const double lower_end = index > 0 ? nodes_[index - 1].x : -kInfinity;
  double low = std::max(limits.earliest_start, lower_end);
  double high = std::min(node.x, limits.latest_start);
  if (node.waiting) {
    // Start plus wait is constant over a waiting piece, so one test covers it all.
    if (node.x + node.wait > limits.latest_wait_free_start) return std::nullopt;
    // For a breakpoint at 10 with a wait of 2 and at most 5 allowed, the earliest start is 7.
    low = std::max(low, node.x - (limits.most_wait - node.wait));
  } else {
    high = std::min(high, limits.latest_wait_free_start);
  }
  if (low > high) return std::nullopt;

  // Starting one unit later costs weight * slope and saves one unit of waiting, if there is any.
  // With weight 0.25, slope 2 favours the upper end, while slope 4 is a tie and takes the lower.
  const bool falling = weight * node.slope < (node.waiting ? 1 : 0);
  if (!falling && low <= lower_end) return std::nullopt;
  Cost_node best = node.at(falling ? high : low);
  best.wait = std::min(best.wait, limits.most_wait);
  return best;
}

}  // namespace VRP::General
