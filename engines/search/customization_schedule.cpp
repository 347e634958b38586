#include "engines/search/customization_schedule.h"

#include <algorithm>
#include <numeric>

namespace kovu::rz {
namespace {

/// Tasks for each thread, so that the heaviest subtrees can be spread out.
constexpr double tasks_per_thread = 16;
/// The runs that a vertex above the tasks may be cut into, for each thread.
constexpr uint32_t runs_per_thread = 4;
/// The fewest arcs down worth a run of their own.
constexpr uint32_t arcs_per_run = 16;
/// The triangles worth a run of their own: some tens of microseconds, against a few to hand the run out. Smaller
/// hierarchies are cut finer, so that their levels too are shared out.
constexpr double triangles_per_run = 16384;
constexpr double runs_per_thread_share = 256;
/// The ways that a slice of a vertex's arcs merges, once its runs are done: some microseconds' work, or less in
/// smaller hierarchies.
constexpr double merges_per_slice = 4096;
constexpr double slices_per_thread_share = 4096;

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

  // Above the tasks: a level's vertices depend only on lower levels. A vertex is cut by the triangles under its arcs,
  // which grow with the arcs down to it times the arcs up, into runs of its arcs down.
  const uint32_t most_runs = threads <= 1 ? 1 : runs_per_thread * threads;
  const double run_work =
      std::max(1.0, std::min(triangles_per_run, total / (runs_per_thread_share * std::max(threads, 1))));
  merge_work = std::max(1.0, std::min(merges_per_slice, total / (slices_per_thread_share * std::max(threads, 1))));
  for (size_t level = 0; level + 1 < h.first_level.size(); ++level) {
    const size_t first_run = runs.size();
    for (uint32_t i = h.first_level[level]; i < h.first_level[level + 1]; ++i) {
      const uint32_t vertex = h.level_vertices[i];
      if (task_of[vertex] != above_the_tasks) continue;
      const auto down = static_cast<uint32_t>(h.ArcsDown(vertex).size());
      const double work = static_cast<double>(down) * arcs_up(vertex) / 2;
      const auto cuts = static_cast<uint32_t>(
          std::clamp<double>(std::ceil(work / run_work), 1, std::max(1u, std::min(most_runs, down / arcs_per_run))));
      for (uint32_t cut = 0; cut < cuts; ++cut) runs.push_back({vertex, down * cut / cuts, down * (cut + 1) / cuts});
    }
    if (runs.size() > first_run) first_level_run.push_back(static_cast<uint32_t>(runs.size()));
  }
}

}  // namespace kovu::rz
