/*
 * Finds the quickest order of up to 16 nodes by dynamic programming over subsets. Each table entry
 * holds the quickest path from the route's start through a subset that ends at one of its nodes,
 * and is built from the entries for subsets one node smaller, so sizes must be handled in
 * increasing order. The tour is then read back through the stored predecessors.
 */
#include "travexor/vrp/tsp/held_karp.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace VRP::General::Simple_TSP {
namespace {

// Finite, so that infinite legs lose as well: neither infinity nor this value plus a travel time
// is below it, and an unreached state never becomes a predecessor.
constexpr double kUnreached = std::numeric_limits<double>::max();
constexpr uint8_t kNoPredecessor = 0xFF;

size_t state(uint32_t subset, int last) { return size_t{subset} * Held_karp::kMostNodes + last; }
uint32_t bit(int node) { return 1u << node; }

}  // namespace

double Held_karp::solve_exact(const Sequencing_context& context, std::span<const int32_t> nodes, Tour& tour) {
  const int count = static_cast<int>(nodes.size());
  legs_.resize(state(count, 0));
  times_.assign(state(bit(count), 0), kUnreached);
  predecessors_.assign(times_.size(), kNoPredecessor);
  for (int to = 0; to < count; ++to) {
    times_[state(bit(to), to)] = context.time(context.start_node(), nodes[to]);
    for (int from = 0; from < count; ++from) legs_[state(to, from)] = context.time(nodes[from], nodes[to]);
  }

  int size = 1;
  while (size < count && extend_paths(count, size + 1)) ++size;

  // Listed again because a failed extension leaves the subsets of the next size in `subsets_`.
  subsets_of_size(count, size);
  double best_time = kUnreached;
  uint32_t visited = 0;
  int last = kNoPredecessor;
  for (int node = 0; node < count; ++node) {
    const double to_end = context.time(nodes[node], context.end_node());
    for (const uint32_t subset : subsets_) {
      const double time = to_end + times_[state(subset, node)];
      if (time >= best_time) continue;
      best_time = time;
      visited = subset;
      last = node;
    }
  }

  tour = {context.end_node()};
  while (last != kNoPredecessor) {
    tour.push_back(nodes[last]);
    // The predecessor is stored under the subset that still holds `last`, so it is read before the
    // bit is cleared.
    const int before = predecessors_[state(visited, last)];
    visited ^= bit(last);
    last = before;
  }
  tour.push_back(context.start_node());
  std::ranges::reverse(tour);
  return best_time;
}

/// Works out the paths through `size` nodes from those through one fewer; false if there is none.
bool Held_karp::extend_paths(int node_count, int size) {
  subsets_of_size(node_count, size);
  bool any = false;
  for (const uint32_t subset : subsets_) {
    for (uint32_t lasts = subset; lasts != 0; lasts &= lasts - 1) {
      const int last = std::countr_zero(lasts);
      const uint32_t earlier = subset ^ bit(last);
      double best_time = kUnreached;
      uint8_t best_before = kNoPredecessor;
      for (uint32_t befores = earlier; befores != 0; befores &= befores - 1) {
        const int before = std::countr_zero(befores);
        const double time = legs_[state(last, before)] + times_[state(earlier, before)];
        if (time < best_time) {
          best_time = time;
          best_before = static_cast<uint8_t>(before);
        }
      }
      times_[state(subset, last)] = best_time;
      predecessors_[state(subset, last)] = best_before;
      any |= best_before != kNoPredecessor;
    }
  }
  return any;
}

/// Lists the subsets in increasing order, by Gosper's rule.
void Held_karp::subsets_of_size(int node_count, int size) {
  subsets_.clear();
  for (uint32_t subset = bit(size) - 1; subset < bit(node_count);) {
    subsets_.push_back(subset);
    // For 0110 the carry gives 1000, and the one bit left over goes back to the bottom: 1000 |
    // (((8 / 2) >> 1) - 1) = 1001.
    const uint32_t carried = (subset | (subset - 1)) + 1;
    subset = carried | ((((carried & -carried) / (subset & -subset)) >> 1) - 1);
  }
}

}  // namespace VRP::General::Simple_TSP
