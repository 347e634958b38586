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

  /// A run of consecutive vertices in no task, each the parent of the one below it, from where the tree branches down
  /// to where it branches next or meets a task: its vertices' ancestors lie in it and in the chains above it.
  struct Chain {
    uint32_t low;
    uint32_t high;
    /// The chain of the parent of `high`, or kNoIndex at the root.
    uint32_t above;
  };
  /// The vertices in no task, chain by chain, each after the chain above it; empty where a chain's vertices are not
  /// consecutive. A sweep down can take the chains below one side by side.
  std::vector<Chain> chains;
  /// By task, the chain of the parent of its root, or kNoIndex.
  std::vector<uint32_t> chain_above_task;

 private:
  struct Found_chains;
  void make_chains(const Hierarchy& hierarchy);
  /// The place of the vertex in `above`, or kNoIndex for one in a task.
  uint32_t place_above(uint32_t vertex) const;
  /// By place in `above`, how many children the vertex there has, in `above` or at the roots of tasks.
  std::vector<uint32_t> count_children(const Hierarchy& hierarchy) const;
  /// Whether the vertices in no task make chains of consecutive vertices, which it then finds.
  bool find_chains(const Hierarchy& hierarchy, std::span<const uint32_t> children, Found_chains& found) const;
  /// Takes the chains found into `chains`, level by level; answers the new number of each, by the number it was
  /// found as.
  std::vector<uint32_t> take_level_by_level(const Found_chains& found);
};

}  // namespace kovu::rz
