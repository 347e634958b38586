#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ranges>
#include <span>
#include <string>
#include <vector>

#include "platform/network/graph.h"

namespace kovu {

class TrackCancel;

/// The part of a contraction hierarchy that depends on the graph alone: which vertex lies above which, and the arcs
/// between them. Weights are filled in later, for one travel mode at a time.
///
/// Its vertices are the states that a search can be in on an arc: the arc alone, or an arc inside a turn together with
/// the arc where that turn began. So every turn, multi-edge turn and U-turn stays a step between two vertices. Vertices
/// are numbered by their rank, the lowest first; arcs run from a lower vertex to a higher one and are numbered by
/// their lower end and then their higher end. Every index has been checked.
struct HierarchyArrays {
  // By vertex.
  std::span<const Arc> vertex_arc;
  std::span<const Arc> vertex_pending;   ///< Where the turn began that the arc lies inside, or kNoIndex.
  std::span<const uint32_t> first_up;    ///< Into the arcs; one more entry than there are vertices.
  std::span<const uint32_t> first_down;  ///< Into down_arcs; one more entry than there are vertices.
  /// Into step_arc: the steps from a vertex onto each arc that leaves the head of its arc, in the graph's order.
  std::span<const uint32_t> first_step;

  // By arc.
  std::span<const uint32_t> arc_low;
  std::span<const uint32_t> arc_high;
  /// By higher end, then by lower end: the arcs that come down to each vertex.
  std::span<const uint32_t> down_arcs;

  /// By step: twice the arc that carries it, plus 1 when it runs from the higher end to the lower; kNoIndex for a
  /// step onto the same vertex, which no best path takes.
  std::span<const uint32_t> step_arc;

  /// By graph arc: its vertex without a pending turn.
  std::span<const uint32_t> arc_vertex;
  /// The vertices with a pending turn, by arc and then pending arc.
  std::span<const uint32_t> pending_vertices;

  /// Vertices in groups, each of which depends only on the groups before it: first_level is the start of each group
  /// in level_vertices, with one more entry than there are groups.
  std::span<const uint32_t> first_level;
  std::span<const uint32_t> level_vertices;

  uint32_t build_hash = 0;
};

/// What searches work out once and keep for as long as its owner lives, by keys of their own: all of it, or the most
/// recently used results up to a bound. A result that is let go stays whole for those who hold it. Any thread may call
/// it.
class SharedResults {
 public:
  /// With a bound of 0 every result is kept.
  explicit SharedResults(size_t most_kept = 0) : most_kept_(most_kept) {}

  /// The result under the key; `make` makes it when there is none yet. Others who ask for the same key meanwhile wait
  /// for it, calling `while_waiting` now and then, which may throw to stop waiting; those who ask for other keys do
  /// not wait. When `make` throws, nothing is kept, and the next who asks makes it.
  std::shared_ptr<const void> Find(const std::wstring& key, const std::function<std::shared_ptr<const void>()>& make,
                                   const std::function<void()>& while_waiting = {});
  /// The result under the key, or null when it has not been made.
  std::shared_ptr<const void> Find(const std::wstring& key);
  /// How many keys it holds an entry for: made, being made or waited for.
  size_t KeyCount();

 private:
  struct Entry {
    std::shared_ptr<const void> result;
    bool making = false;
    /// Those who wait for it to be made, who hold on to it.
    int waiting = 0;
    /// When it was last found, by the count of finds.
    uint64_t used = 0;
  };

  /// Lets go of the least recently used results beyond the bound, but for `kept`, and gives them to be freed.
  std::vector<std::shared_ptr<const void>> Trim(const Entry& kept);

  const size_t most_kept_;
  std::mutex mutex_;
  std::condition_variable made_;
  std::map<std::wstring, Entry> results_;
  uint64_t finds_ = 0;
};

/// How many travel modes a network object keeps customized: a server or a script that runs on with ever other parameter
/// values would otherwise keep a customization of each for as long as it runs.
inline constexpr size_t kMostCustomizedTravelModes = 8;

/// A hierarchy over its file's contents.
class Hierarchy : public HierarchyArrays {
 public:
  /// Over the contents of a hierarchy file, which must outlive it. Throws kGraphFileDamaged unless the file is whole,
  /// of this version and made for this very graph.
  Hierarchy(const Graph& graph, std::span<const std::byte> bytes);

  uint32_t VertexCount() const { return static_cast<uint32_t>(vertex_arc.size()); }
  uint32_t ArcCount() const { return static_cast<uint32_t>(arc_low.size()); }
  std::span<const uint32_t> StepArcs(uint32_t vertex) const {
    return step_arc.subspan(first_step[vertex], first_step[vertex + 1] - first_step[vertex]);
  }
  /// The arcs from a vertex up, ascending by their higher end.
  auto ArcsUp(uint32_t vertex) const { return std::views::iota(first_up[vertex], first_up[vertex + 1]); }
  /// The arcs down to a vertex, ascending by their lower end.
  std::span<const uint32_t> ArcsDown(uint32_t vertex) const {
    return down_arcs.subspan(first_down[vertex], first_down[vertex + 1] - first_down[vertex]);
  }
  /// The parent in the elimination tree: the lowest vertex above, or kNoIndex for a root.
  uint32_t Parent(uint32_t vertex) const { return parents_[vertex]; }
  /// The arc between a vertex and one above it, or kNoIndex.
  uint32_t FindArc(uint32_t low, uint32_t high) const;

  /// The vertex of an arc with the pending turn that began on `pending`; kNoIndex when there is none such.
  uint32_t VertexOf(Arc arc, Arc pending) const;
  /// The vertices of an arc with a pending turn.
  std::span<const uint32_t> PendingVerticesOf(Arc arc) const;

  /// The customized travel modes of the network object that opened the hierarchy, the most recently used of them.
  SharedResults& customized() const { return customized_; }

 private:
  /// By vertex, which climbs walk: the lowest end of its arcs up.
  std::vector<uint32_t> parents_;
  mutable SharedResults customized_{kMostCustomizedTravelModes};
};

/// Orders the graph by nested dissection and contracts it: the contents of its hierarchy file, the same bytes on every
/// build of the same graph. A graph whose hierarchy, by an estimate of what its build holds at its height, would need
/// more memory than the process can have is refused with E_OUTOFMEMORY and its reason as soon as the contraction shows
/// it, before most of that memory is taken. Throws E_ABORT once `track_cancel` asks it to stop.
std::vector<std::byte> EncodeHierarchy(const Graph& graph, TrackCancel* track_cancel = nullptr);

}  // namespace kovu
