/*
 * Gives the nodes of a tour their possible successors sorted by travel time in the direction of
 * travel, so that a search can stop at the first one that is too slow.
 */
#include "travexor/vrp/tsp/tsp_neighbor_lists.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace VRP::General::Simple_TSP {

// The length is at least 1 because the cut in `nearest` looks at element count - 1.
Tsp_neighbor_lists::Tsp_neighbor_lists(const Sequencing_context& context, int32_t requested_length)
    : context_(context), length_(std::max(1, std::min(requested_length, context.route->max_order_count - 1))) {}

void Tsp_neighbor_lists::build(std::span<const int32_t> inner_tour) {
  lists_.assign(context_.slot_count(), {});
  lists_[Sequencing_context::slot(context_.start_node())] =
      nearest(context_.start_node(), inner_tour, inner_tour.size());
  for (const int32_t node : inner_tour) {
    std::vector<Entry>& list = lists_[Sequencing_context::slot(node)];
    list = nearest(node, inner_tour, length_);
    // Inserting at the lower bound keeps the list sorted, and comes on top of the requested
    // length.
    if (const double time = context_.time(node, context_.end_node()); std::isfinite(time)) {
      list.insert(std::ranges::lower_bound(list, time, {}, &Entry::time), {context_.end_node(), -1, time});
    }
  }
}

std::vector<Tsp_neighbor_lists::Entry> Tsp_neighbor_lists::nearest(int32_t from, std::span<const int32_t> nodes,
                                                                   size_t count) const {
  std::vector<Entry> reachable;
  reachable.reserve(nodes.size());
  for (int32_t index = 0; index < std::ssize(nodes); ++index) {
    if (nodes[index] == from) continue;
    const double time = context_.time(from, nodes[index]);
    if (std::isfinite(time)) reachable.push_back({nodes[index], index, time});
  }
  if (reachable.size() > count) {
    const auto last_taken = reachable.begin() + (count - 1);
    std::ranges::nth_element(reachable, last_taken, {}, &Entry::time);
    // With a count of 2 and times 4, 7, 7, 9 the cut is 7 and three entries stay. The cut is
    // copied because erasing shifts the elements.
    std::erase_if(reachable, [cut = last_taken->time](const Entry& entry) { return entry.time > cut; });
    reachable.shrink_to_fit();
  }
  // The index settles equal times, whose order the partial sort leaves open.
  std::ranges::sort(reachable, {}, [](const Entry& entry) { return std::pair(entry.time, entry.index); });
  return reachable;
}

}  // namespace VRP::General::Simple_TSP
