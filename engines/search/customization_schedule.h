#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/network/hierarchy/hierarchy.h"

namespace kovu::rz {

/// How a customization shares out its work between threads. A vertex's arcs depend only on the vertices below it,
/// which are its descendants in the elimination tree. So whole subtrees low down are tasks of their own, each worked
/// out by one thread from the bottom up. The few heavy vertices above them are left to be worked out as the vertices
/// below each come to be done. Which thread works out what changes no result.
struct Customization_schedule {
  /// Bounded by work: a thread should take many tasks, so that none waits long for the last.
  Customization_schedule(const Hierarchy& hierarchy, int threads);

  size_t task_count() const { return first_task_vertex.size() - 1; }
  std::span<const uint32_t> task(size_t index) const {
    return std::span(task_vertices)
        .subspan(first_task_vertex[index], first_task_vertex[index + 1] - first_task_vertex[index]);
  }

  /// The subtrees, heaviest first; each in ascending order.
  std::vector<uint32_t> first_task_vertex{0};
  std::vector<uint32_t> task_vertices;
  /// The vertices in no task, ascending: each with all its ancestors. None on one thread.
  std::vector<uint32_t> above;
};

}  // namespace kovu::rz
