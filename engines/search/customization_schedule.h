#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/network/hierarchy/hierarchy.h"

namespace kovu::rz {

/// How a customization shares out its work between threads. A vertex's arcs depend only on the vertices below it,
/// which are its descendants in the elimination tree. So whole subtrees low down are tasks of their own, each worked
/// out by one thread from the bottom up. The few heavy vertices above them are listed level by level, a level depending
/// only on those before it, and each is cut into runs of the arcs down to it, whose triangles threads take apart.
/// Which thread works out what changes no result.
struct Customization_schedule {
  /// Bounded by work: a thread should take many tasks, so that none waits long for the last.
  Customization_schedule(const Hierarchy& hierarchy, int threads);

  size_t task_count() const { return first_task_vertex.size() - 1; }
  std::span<const uint32_t> task(size_t index) const {
    return std::span(task_vertices)
        .subspan(first_task_vertex[index], first_task_vertex[index + 1] - first_task_vertex[index]);
  }
  size_t level_count() const { return first_level_run.size() - 1; }
  /// The runs of one level above the tasks, any of which can be worked out at once.
  std::span<const struct Down_run> level(size_t index) const;

  /// The subtrees, heaviest first; each in ascending order.
  std::vector<uint32_t> first_task_vertex{0};
  std::vector<uint32_t> task_vertices;
  /// The levels above them, lowest first.
  std::vector<uint32_t> first_level_run{0};
  std::vector<struct Down_run> runs;
  /// The ways of runs that a slice of a cut vertex's arcs merges, once its runs are done, so that merging does not
  /// fall to one thread alone.
  double merge_work = 1;
};

/// The arcs down to a vertex, by their place among them from `first` to `end`. The runs of a vertex follow each other.
struct Down_run {
  uint32_t vertex;
  uint32_t first;
  uint32_t end;

  bool is_first() const { return first == 0; }
};

inline std::span<const Down_run> Customization_schedule::level(size_t index) const {
  return std::span(runs).subspan(first_level_run[index], first_level_run[index + 1] - first_level_run[index]);
}

}  // namespace kovu::rz
