#include "engines/search/customization_schedule.h"

#include <algorithm>
#include <numeric>

namespace kovu::rz {
namespace {

/// Tasks for each thread, so that the heaviest subtrees can be spread out.
constexpr double tasks_per_thread = 16;
/// A vertex with d arcs up is the middle of d(d-1)/2 triangles, and starts d steps: a measure of the work of a
/// subtree that needs no look beyond its own arcs.
double work_below(uint32_t arcs_up) { return 0.5 * arcs_up * (arcs_up + 1.0); }

}  // namespace

Customization_schedule::Customization_schedule(const Hierarchy& h, int threads) {
  const uint32_t vertex_count = h.VertexCount();
  const auto arcs_up = [&](uint32_t vertex) { return h.first_up[vertex + 1] - h.first_up[vertex]; };
  std::vector<double> subtree(vertex_count);
  double total = 0;
  for (uint32_t vertex = 0; vertex < vertex_count; ++vertex) {
    subtree[vertex] += work_below(arcs_up(vertex));
    total += work_below(arcs_up(vertex));
    if (const uint32_t parent = h.Parent(vertex); parent != kNoIndex) subtree[parent] += subtree[vertex];
  }
  const double task_limit = threads <= 1 ? total : total / (tasks_per_thread * threads);

  // Parents lie above their children, so a walk down the ranks meets a task's root before the rest of it.
  constexpr uint32_t above_the_tasks = kNoIndex;
  std::vector<uint32_t> task_of(vertex_count, above_the_tasks);
  std::vector<double> task_work;
  for (uint32_t vertex = vertex_count; vertex-- > 0;) {
    if (subtree[vertex] > task_limit) continue;
    const uint32_t parent = h.Parent(vertex);
    if (parent == kNoIndex || task_of[parent] == above_the_tasks) {
      task_of[vertex] = static_cast<uint32_t>(task_work.size());
      task_work.push_back(subtree[vertex]);
    } else {
      task_of[vertex] = task_of[parent];
    }
  }
  std::vector<uint32_t> order(task_work.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(order, std::greater{}, [&](uint32_t task) { return task_work[task]; });
  std::vector<uint32_t> place(order.size());
  for (uint32_t at = 0; at < order.size(); ++at) place[order[at]] = at;

  first_task_vertex.assign(task_work.size() + 1, 0);
  for (const uint32_t task : task_of) {
    if (task != above_the_tasks) ++first_task_vertex[place[task] + 1];
  }
  std::partial_sum(first_task_vertex.begin(), first_task_vertex.end(), first_task_vertex.begin());
  task_vertices.resize(first_task_vertex.back());
  std::vector<uint32_t> next(first_task_vertex.begin(), first_task_vertex.end() - 1);
  for (uint32_t vertex = 0; vertex < vertex_count; ++vertex) {
    if (task_of[vertex] != above_the_tasks) task_vertices[next[place[task_of[vertex]]]++] = vertex;
  }

  for (uint32_t vertex = 0; vertex < vertex_count; ++vertex) {
    if (task_of[vertex] == above_the_tasks) above.push_back(vertex);
  }
  if (threads > 1) make_chains(h);
}

/// The chains as they are found, from the top down, before they are put in order.
struct Customization_schedule::Found_chains {
  std::vector<Chain> chains;
  /// By chain, how many chains lie above it.
  std::vector<uint32_t> depth;
  /// By place in `above`, the chain of the vertex there.
  std::vector<uint32_t> chain_of;
};

// A vertex in no task has its parent in no task, so the chains are cut only where the tree branches.
void Customization_schedule::make_chains(const Hierarchy& h) {
  Found_chains found;
  if (!find_chains(h, count_children(h), found)) return;
  const std::vector<uint32_t> renumbered = take_level_by_level(found);
  for (size_t task = 0; task < task_count(); ++task) {
    const uint32_t parent = h.Parent(this->task(task).back());
    const uint32_t place = parent == kNoIndex ? kNoIndex : place_above(parent);
    chain_above_task.push_back(place == kNoIndex ? kNoIndex : renumbered[found.chain_of[place]]);
  }
}

uint32_t Customization_schedule::place_above(uint32_t vertex) const {
  const auto found = std::ranges::lower_bound(above, vertex);
  return found != above.end() && *found == vertex ? static_cast<uint32_t>(found - above.begin()) : kNoIndex;
}

std::vector<uint32_t> Customization_schedule::count_children(const Hierarchy& h) const {
  std::vector<uint32_t> children(above.size(), 0);
  const auto count_child = [&](uint32_t vertex) {
    const uint32_t parent = h.Parent(vertex);
    if (const uint32_t place = parent == kNoIndex ? kNoIndex : place_above(parent); place != kNoIndex) {
      ++children[place];
    }
  };
  for (const uint32_t vertex : above) count_child(vertex);
  for (size_t task = 0; task < task_count(); ++task) count_child(this->task(task).back());
  return children;
}

// Found from the top down, so that a chain comes after the chain above it.
bool Customization_schedule::find_chains(const Hierarchy& h, std::span<const uint32_t> children,
                                         Found_chains& found) const {
  found.chain_of.resize(above.size());
  for (uint32_t place = static_cast<uint32_t>(above.size()); place-- > 0;) {
    const uint32_t vertex = above[place];
    const uint32_t parent = h.Parent(vertex);
    const uint32_t parent_place = parent == kNoIndex ? kNoIndex : place_above(parent);
    if (parent != kNoIndex && parent_place == kNoIndex) return false;
    if (parent == kNoIndex || children[parent_place] > 1) {
      const uint32_t above_it = parent == kNoIndex ? kNoIndex : found.chain_of[parent_place];
      found.chain_of[place] = static_cast<uint32_t>(found.chains.size());
      found.chains.push_back({vertex, vertex, above_it});
      found.depth.push_back(above_it == kNoIndex ? 0 : found.depth[above_it] + 1);
      continue;
    }
    Chain& chain = found.chains[found.chain_of[parent_place]];
    if (chain.low != vertex + 1) return false;
    chain.low = vertex;
    found.chain_of[place] = found.chain_of[parent_place];
  }
  return true;
}

// Level by level of the tree of chains, so that threads that take them in turn seldom wait for one another.
std::vector<uint32_t> Customization_schedule::take_level_by_level(const Found_chains& found) {
  std::vector<uint32_t> order(found.chains.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(order, {}, [&](uint32_t chain) { return found.depth[chain]; });
  std::vector<uint32_t> renumbered(found.chains.size());
  for (uint32_t at = 0; at < order.size(); ++at) renumbered[order[at]] = at;
  for (const uint32_t chain : order) {
    Chain taken = found.chains[chain];
    if (taken.above != kNoIndex) taken.above = renumbered[taken.above];
    chains.push_back(taken);
  }
  return renumbered;
}

}  // namespace kovu::rz
