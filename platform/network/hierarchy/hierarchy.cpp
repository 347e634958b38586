#include "platform/network/hierarchy/hierarchy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <future>

#include "platform/framework/memory_room.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/framework/usable_cpus.h"
#include "platform/network/errors.h"
#include "platform/network/hierarchy/street_dissection.h"
#include "platform/network/word_layout.h"

namespace kovu {
namespace {

static_assert(std::endian::native == std::endian::little);

constexpr std::array<char, 8> kMagic = {'T', 'X', 'H', 'I', 'E', 'R', '\0', '\0'};
/// 2: checksummed as the graph file is.
constexpr uint64_t kVersion = 2;

struct Header {
  std::array<char, 8> magic;
  uint64_t version;
  uint64_t checksum;  // of all that follows the header
  uint32_t build_hash;
  uint32_t graph_arc_count;
};

constexpr std::wstring_view kDamaged = L"The network's hierarchy file is damaged. Rebuild the network dataset.";

void Expect(bool condition) {
  if (!condition) throw HrException(kGraphFileDamaged, kDamaged);
}

/// What a build of the hierarchy holds at its height, a few times what its file takes: the states and their steps,
/// the graph that orders them, the arcs as they are contracted, and the file's arrays and bytes.
constexpr uint64_t kBytesAtHeightPerStep = 24;
constexpr uint64_t kBytesAtHeightPerArc = 40;

/// Keeps the build of a hierarchy within the memory that can be had, so that a network too densely joined for it
/// fails with its reason where it would otherwise take all the memory and be ended by the system.
class MemoryBudget {
 public:
  MemoryBudget(const Graph& graph, uint64_t room) : graph_(graph), room_(room) {
    for (Arc arc = 0; arc < graph.ArcCount(); ++arc) steps_ += graph.Degree(graph.head[arc]);
    Check();
  }

  /// Counts the arcs that the contraction holds so far, repeats and all.
  void Hold(size_t arcs) {
    arcs_ += arcs;
    Check();
  }
  void Free(size_t arcs) { arcs_ -= arcs; }
  void Check() const {
    const uint64_t needed = steps_ * kBytesAtHeightPerStep + arcs_ * kBytesAtHeightPerArc;
    if (needed <= room_) return;
    uint32_t busiest = 0;
    for (JunctionIndex junction = 0; junction < graph_.JunctionCount(); ++junction) {
      busiest = std::max(busiest, graph_.Degree(junction));
    }
    constexpr double kGigabyte = 1e9;
    throw HrException(E_OUTOFMEMORY,
                      Format(L"The network cannot be built in the memory that can be had: the hierarchy of its turns "
                             L"needs more than {:.1f} GB, and {:.1f} GB are free. It grows with the turns at each "
                             L"junction, the square of the edges that meet there ({} at the busiest junction here), "
                             L"and with how densely the streets are joined.",
                             static_cast<double>(needed) / kGigabyte, static_cast<double>(room_) / kGigabyte, busiest));
  }

 private:
  const Graph& graph_;
  uint64_t room_;
  uint64_t steps_ = 0;
  uint64_t arcs_ = 0;
};

/// The states of a search on the graph, before they are ordered: every arc alone, then the arcs inside turns with
/// each arc where a turn that reaches them can have begun.
struct States {
  std::vector<Arc> arc;
  std::vector<Arc> pending;
  /// By state: the state that each step leads to, one for each arc that leaves the head of its arc.
  std::vector<uint32_t> first_step;
  std::vector<uint32_t> step_to;
};

std::vector<std::vector<Arc>> PendingArcsInsideTurns(const Graph& graph) {
  std::vector<std::vector<Arc>> pending(graph.ArcCount());
  for (bool changed = true; changed;) {
    changed = false;
    for (Arc arc = 0; arc < graph.ArcCount(); ++arc) {
      if (!graph.IsInsideTurn(arc)) continue;
      const auto add = [&](Arc began) {
        if (began == kNoIndex) return;
        const auto place = std::ranges::lower_bound(pending[arc], began);
        if (place != pending[arc].end() && *place == began) return;
        pending[arc].insert(place, began);
        changed = true;
      };
      for (const Arc leaving : graph.ArcsFrom(graph.Tail(arc))) {
        const Arc before = graph.opposite[leaving];
        add(graph.PendingTurnAfter(before, kNoIndex));
        if (!graph.IsInsideTurn(before)) continue;
        const std::vector<Arc> earlier = pending[before];
        for (const Arc began : earlier) add(graph.PendingTurnAfter(before, began));
      }
    }
  }
  return pending;
}

States StatesOf(const Graph& graph) {
  States states;
  for (Arc arc = 0; arc < graph.ArcCount(); ++arc) {
    states.arc.push_back(arc);
    states.pending.push_back(kNoIndex);
  }
  const std::vector<std::vector<Arc>> pending = PendingArcsInsideTurns(graph);
  for (Arc arc = 0; arc < graph.ArcCount(); ++arc) {
    for (const Arc began : pending[arc]) {
      states.arc.push_back(arc);
      states.pending.push_back(began);
    }
  }
  const auto state_of = [&](Arc arc, Arc began) -> uint32_t {
    if (began == kNoIndex) return arc;
    const auto first = states.arc.begin() + graph.ArcCount();
    const auto range = std::equal_range(first, states.arc.end(), arc);
    const auto found = std::lower_bound(states.pending.begin() + (range.first - states.arc.begin()),
                                        states.pending.begin() + (range.second - states.arc.begin()), began);
    return static_cast<uint32_t>(found - states.pending.begin());
  };
  states.first_step.push_back(0);
  for (uint32_t state = 0; state < states.arc.size(); ++state) {
    const Arc arc = states.arc[state];
    for (const Arc next : graph.ArcsFrom(graph.head[arc])) {
      const Arc began = graph.IsInsideTurn(next) ? graph.PendingTurnAfter(arc, states.pending[state]) : kNoIndex;
      states.step_to.push_back(state_of(next, began));
    }
    states.first_step.push_back(static_cast<uint32_t>(states.step_to.size()));
  }
  return states;
}

/// The rank of each state in a nested-dissection order of the graph of steps, taken without their directions.
std::vector<uint32_t> RanksOf(const Graph& graph, const States& states, TrackCancel* track_cancel) {
  return StreetDissectionRanks(graph, {states.arc, states.first_step, states.step_to}, {}, track_cancel);
}

/// What goes into the file, in its order.
struct Parts {
  std::vector<uint32_t> vertex_arc, vertex_pending, first_up, first_down, first_step, arc_low, arc_high, down_arcs,
      step_arc, arc_vertex, pending_vertices, first_level, level_vertices;
};

template <class Arrays, class Io>
void Transfer(Arrays& h, Io& io) {
  const auto arrays = [&](auto&... each) { (io.Array(each), ...); };
  arrays(h.vertex_arc, h.vertex_pending, h.first_up, h.first_down, h.first_step, h.arc_low, h.arc_high, h.down_arcs,
         h.step_arc, h.arc_vertex, h.pending_vertices, h.first_level, h.level_vertices);
}

// Each vertex's higher neighbours become neighbours of each other, by way of the lowest of them.
std::vector<std::vector<uint32_t>> Contract(const States& states, const std::vector<uint32_t>& rank,
                                            MemoryBudget& budget, TrackCancel* track_cancel) {
  std::vector<std::vector<uint32_t>> above(states.arc.size());
  for (uint32_t state = 0; state < states.arc.size(); ++state) {
    for (uint32_t step = states.first_step[state]; step < states.first_step[state + 1]; ++step) {
      const uint32_t a = rank[state];
      const uint32_t b = rank[states.step_to[step]];
      if (a != b) above[std::min(a, b)].push_back(std::max(a, b));
    }
  }
  const auto free_of_repeats = [&](std::vector<uint32_t>& list) {
    const size_t held = list.size();
    std::ranges::sort(list);
    list.erase(std::ranges::unique(list).begin(), list.end());
    budget.Free(held - list.size());
  };
  for (const std::vector<uint32_t>& list : above) budget.Hold(list.size());
  for (size_t vertex = 0; vertex < above.size(); ++vertex) {
    constexpr size_t kVerticesBetweenPolls = 1 << 16;
    if (vertex % kVerticesBetweenPolls == 0) ThrowIfCancelled(track_cancel);
    std::vector<uint32_t>& list = above[vertex];
    free_of_repeats(list);
    if (list.size() < 2) continue;
    std::vector<uint32_t>& parent = above[list.front()];
    parent.insert(parent.end(), list.begin() + 1, list.end());
    budget.Hold(list.size() - 1);
    // Sorted and freed of repeats when its own turn comes; keep it from growing meanwhile.
    if (parent.size() > 4 * (list.size() + 16)) free_of_repeats(parent);
  }
  return above;
}

/// Each vertex's arc and pending arc, by the vertex's rank; gives the state at each vertex.
std::vector<uint32_t> PlaceVertices(const States& states, const std::vector<uint32_t>& rank, Parts& parts) {
  const auto vertex_count = static_cast<uint32_t>(states.arc.size());
  parts.vertex_arc.resize(vertex_count);
  parts.vertex_pending.resize(vertex_count);
  std::vector<uint32_t> state_at(vertex_count);
  for (uint32_t state = 0; state < vertex_count; ++state) {
    parts.vertex_arc[rank[state]] = states.arc[state];
    parts.vertex_pending[rank[state]] = states.pending[state];
    state_at[rank[state]] = state;
  }
  return state_at;
}

/// The arcs up from each vertex, and the same arcs listed down from their higher ends.
void ListArcs(const std::vector<std::vector<uint32_t>>& above, uint32_t vertex_count, Parts& parts) {
  parts.first_up.push_back(0);
  for (uint32_t vertex = 0; vertex < vertex_count; ++vertex) {
    for (const uint32_t high : above[vertex]) {
      parts.arc_low.push_back(vertex);
      parts.arc_high.push_back(high);
    }
    parts.first_up.push_back(static_cast<uint32_t>(parts.arc_low.size()));
  }
  const auto arc_count = static_cast<uint32_t>(parts.arc_low.size());

  parts.first_down.assign(vertex_count + 1, 0);
  for (const uint32_t high : parts.arc_high) ++parts.first_down[high + 1];
  for (uint32_t vertex = 0; vertex < vertex_count; ++vertex) parts.first_down[vertex + 1] += parts.first_down[vertex];
  parts.down_arcs.resize(arc_count);
  std::vector<uint32_t> filled(parts.first_down.begin(), parts.first_down.end() - 1);
  for (uint32_t arc = 0; arc < arc_count; ++arc) parts.down_arcs[filled[parts.arc_high[arc]]++] = arc;
}

/// By vertex, the arc that each step of its state takes, and which way.
void ListSteps(const States& states, const std::vector<uint32_t>& rank, const std::vector<uint32_t>& state_at,
               Parts& parts) {
  const auto vertex_count = static_cast<uint32_t>(state_at.size());
  const auto find_arc = [&](uint32_t low, uint32_t high) {
    const auto first = parts.arc_high.begin() + parts.first_up[low];
    return static_cast<uint32_t>(std::lower_bound(first, parts.arc_high.begin() + parts.first_up[low + 1], high) -
                                 parts.arc_high.begin());
  };
  parts.first_step.push_back(0);
  for (uint32_t vertex = 0; vertex < vertex_count; ++vertex) {
    const uint32_t state = state_at[vertex];
    for (uint32_t step = states.first_step[state]; step < states.first_step[state + 1]; ++step) {
      const uint32_t to = rank[states.step_to[step]];
      parts.step_arc.push_back(to == vertex  ? kNoIndex
                               : vertex < to ? 2 * find_arc(vertex, to)
                                             : 2 * find_arc(to, vertex) + 1);
    }
    parts.first_step.push_back(static_cast<uint32_t>(parts.step_arc.size()));
  }
}

/// The vertices by level: a vertex's level is one more than that of the highest level below it.
void ListLevels(uint32_t vertex_count, Parts& parts) {
  std::vector<uint32_t> level(vertex_count, 0);
  uint32_t levels = 0;
  for (uint32_t vertex = 0; vertex < vertex_count; ++vertex) {
    for (const uint32_t arc :
         std::span(parts.down_arcs)
             .subspan(parts.first_down[vertex], parts.first_down[vertex + 1] - parts.first_down[vertex])) {
      level[vertex] = std::max(level[vertex], level[parts.arc_low[arc]] + 1);
    }
    levels = std::max(levels, level[vertex] + 1);
  }
  parts.first_level.assign(levels + 1, 0);
  for (const uint32_t at : level) ++parts.first_level[at + 1];
  for (uint32_t at = 0; at < levels; ++at) parts.first_level[at + 1] += parts.first_level[at];
  parts.level_vertices.resize(vertex_count);
  std::vector<uint32_t> next(parts.first_level.begin(), parts.first_level.end() - 1);
  for (uint32_t vertex = 0; vertex < vertex_count; ++vertex) parts.level_vertices[next[level[vertex]]++] = vertex;
}

Parts Build(const Graph& graph, uint64_t room, TrackCancel* track_cancel) {
  MemoryBudget budget(graph, room);
  const States states = StatesOf(graph);
  ThrowIfCancelled(track_cancel);
  const std::vector<uint32_t> rank = RanksOf(graph, states, track_cancel);
  const std::vector<std::vector<uint32_t>> above = Contract(states, rank, budget, track_cancel);
  const auto vertex_count = static_cast<uint32_t>(states.arc.size());

  Parts parts;
  const std::vector<uint32_t> state_at = PlaceVertices(states, rank, parts);
  ListArcs(above, vertex_count, parts);
  ListSteps(states, rank, state_at, parts);
  for (Arc arc = 0; arc < graph.ArcCount(); ++arc) parts.arc_vertex.push_back(rank[arc]);
  for (uint32_t state = graph.ArcCount(); state < vertex_count; ++state) parts.pending_vertices.push_back(rank[state]);
  ListLevels(vertex_count, parts);
  return parts;
}

// The checks below run over tens of millions of indexes, so each loop gathers its verdict in a flag that the compiler
// can keep in a register and vectorize, and throws once at its end. The two that read memory out of order are shared
// out among threads.

/// Whether `holds` is true of every index below `count`.
template <class Holds>
bool HoldsForAll(uint32_t count, const Holds& holds) {
  constexpr uint32_t kLeastPerThread = 1 << 16;
  const uint32_t threads = std::clamp(count / kLeastPerThread, 1u, std::min(UsableCpuCount(), 8u));
  const auto run = [&](uint32_t part) {
    bool all = true;
    const uint32_t last = static_cast<uint32_t>(uint64_t{count} * (part + 1) / threads);
    for (auto i = static_cast<uint32_t>(uint64_t{count} * part / threads); i < last; ++i) all &= holds(i);
    return all;
  };
  std::vector<std::future<bool>> others;
  // A task whose thread cannot start, as under a tight memory limit, runs on the thread that asks for its result.
  for (uint32_t part = 1; part < threads; ++part)
    others.push_back(std::async(std::launch::async | std::launch::deferred, run, part));
  bool all = run(0);
  for (std::future<bool>& other : others) all &= other.get();
  return all;
}

void ExpectBelow(std::span<const uint32_t> indexes, size_t limit, bool none_allowed = false) {
  const auto bound = static_cast<uint32_t>(std::min<size_t>(limit, kNoIndex));
  // Shifted by one where none is allowed, which then wraps round to 0, below every bound.
  const uint32_t shift = none_allowed ? 1 : 0;
  const uint64_t top = uint64_t{bound} + shift;
  Expect(HoldsForAll(static_cast<uint32_t>(indexes.size()),
                     [&](uint32_t i) { return uint64_t{static_cast<uint32_t>(indexes[i] + shift)} < top; }));
}

void ExpectOffsets(std::span<const uint32_t> offsets, size_t count, size_t total) {
  Expect(offsets.size() == count + 1 && offsets.front() == 0 && offsets.back() == total);
  Expect(std::ranges::is_sorted(offsets));
}

/// Whether every one of `ours` is among `theirs`, both ascending: one pass over both, in order, with no branch to
/// mispredict, which on the arcs up from a vertex and from its parent is quicker than a search for each.
bool AllWithin(std::span<const uint32_t> ours, std::span<const uint32_t> theirs) {
  size_t found = 0;
  const size_t last = ours.size() - 1;
  for (const uint32_t their : theirs) {
    found += static_cast<size_t>(found <= last) & static_cast<size_t>(ours[std::min(found, last)] == their);
  }
  return found == ours.size();
}

/// Every list has its size and every index its bound.
void ExpectSizesAndBounds(const Hierarchy& h, const Graph& graph) {
  const size_t vertices = h.vertex_arc.size();
  const size_t arcs = h.arc_low.size();
  Expect(h.vertex_pending.size() == vertices && h.arc_high.size() == arcs && h.down_arcs.size() == arcs);
  Expect(h.arc_vertex.size() == graph.ArcCount() && h.level_vertices.size() == vertices);
  ExpectBelow(h.vertex_arc, graph.ArcCount());
  ExpectBelow(h.vertex_pending, graph.ArcCount(), true);
  ExpectOffsets(h.first_up, vertices, arcs);
  ExpectOffsets(h.first_down, vertices, arcs);
  ExpectOffsets(h.first_step, vertices, h.step_arc.size());
  Expect(!h.first_level.empty());
  ExpectOffsets(h.first_level, h.first_level.size() - 1, vertices);
  for (const auto indexes : {h.arc_vertex, h.pending_vertices, h.level_vertices}) ExpectBelow(indexes, vertices);
  ExpectBelow(h.arc_high, vertices);
  ExpectBelow(h.down_arcs, arcs);
  ExpectBelow(h.step_arc, 2 * arcs, true);
}

/// The arcs up from a vertex ascend by their higher ends, and every vertex that they reach but the first, its parent,
/// lies above that parent too: the climbs and sweeps walk the elimination tree, and take the vertices above one for
/// its ancestors. The arcs down to a vertex ascend by their lower ends, so each is listed once, and all are listed.
void ExpectArcsOfEveryVertex(const Hierarchy& h, const Graph& graph) {
  Expect(HoldsForAll(static_cast<uint32_t>(h.vertex_arc.size()), [&](uint32_t vertex) {
    bool joined = true;
    const uint32_t first = h.first_up[vertex];
    const uint32_t last = h.first_up[vertex + 1];
    for (uint32_t arc = first; arc < last; ++arc) {
      joined &= h.arc_low[arc] == vertex && h.arc_high[arc] > vertex &&
                (arc == first || h.arc_high[arc] > h.arc_high[arc - 1]);
    }
    if (last - first > 1) {
      const uint32_t parent = h.arc_high[first];
      joined &= AllWithin(h.arc_high.subspan(first + 1, last - first - 1),
                          h.arc_high.subspan(h.first_up[parent], h.first_up[parent + 1] - h.first_up[parent]));
    }
    const std::span<const uint32_t> down = h.ArcsDown(vertex);
    for (size_t i = 0; i < down.size(); ++i) {
      joined &= h.arc_high[down[i]] == vertex && (i == 0 || down[i] > down[i - 1]);
    }
    return joined && h.first_step[vertex + 1] - h.first_step[vertex] == graph.Degree(graph.head[h.vertex_arc[vertex]]);
  }));
}

/// What the customization relies on: a level depends only on levels before it. The arcs down to a vertex are the
/// arcs whose higher end it is, so taking every arc in its own order checks the same and reads memory in order.
void ExpectLevelsInOrder(const Hierarchy& h) {
  const size_t vertices = h.vertex_arc.size();
  bool whole = true;
  std::vector<uint32_t> level(vertices, kNoIndex);
  for (uint32_t at = 0; at + 1 < h.first_level.size(); ++at) {
    for (uint32_t i = h.first_level[at]; i < h.first_level[at + 1]; ++i) {
      uint32_t& of_vertex = level[h.level_vertices[i]];
      whole &= of_vertex == kNoIndex;
      of_vertex = at;
    }
  }
  Expect(whole);
  Expect(HoldsForAll(static_cast<uint32_t>(h.arc_low.size()),
                     [&](uint32_t arc) { return level[h.arc_low[arc]] < level[h.arc_high[arc]]; }));
}

void Check(const Hierarchy& h, const Graph& graph) {
  ExpectSizesAndBounds(h, graph);
  ExpectArcsOfEveryVertex(h, graph);
  bool whole = true;
  for (Arc arc = 0; arc < graph.ArcCount(); ++arc) {
    whole &= h.vertex_arc[h.arc_vertex[arc]] == arc && h.vertex_pending[h.arc_vertex[arc]] == kNoIndex;
  }
  Expect(whole);
  ExpectLevelsInOrder(h);
  Expect(std::ranges::is_sorted(h.pending_vertices, {}, [&](uint32_t vertex) {
    return std::pair(h.vertex_arc[vertex], h.vertex_pending[vertex]);
  }));
  for (const uint32_t vertex : h.pending_vertices) Expect(h.vertex_pending[vertex] != kNoIndex);
}

/// How often one who waits for a result that another makes calls its `while_waiting`.
constexpr std::chrono::milliseconds kWhileWaitingInterval{5};

}  // namespace

std::shared_ptr<const void> SharedResults::Find(const std::wstring& key,
                                                const std::function<std::shared_ptr<const void>()>& make,
                                                const std::function<void()>& while_waiting) {
  std::unique_lock lock(mutex_);
  const auto place = results_.try_emplace(key).first;
  Entry& entry = place->second;
  if (entry.making) {
    // A waiter keeps the entry in the map, where Trim leaves it.
    ++entry.waiting;
    try {
      while (entry.making) {
        if (!while_waiting) {
          made_.wait(lock);
        } else {
          made_.wait_for(lock, kWhileWaitingInterval);
          while_waiting();
        }
      }
    } catch (...) {
      // The last waiter to give up takes away the entry of a make that failed meanwhile, which nobody makes again.
      if (--entry.waiting == 0 && !entry.making && !entry.result) results_.erase(place);
      throw;
    }
    --entry.waiting;
  }
  entry.used = ++finds_;
  if (entry.result) return entry.result;
  entry.making = true;
  lock.unlock();
  std::shared_ptr<const void> result;
  try {
    result = make();
  } catch (...) {
    lock.lock();
    entry.making = false;
    made_.notify_all();
    if (entry.waiting == 0) results_.erase(place);
    throw;
  }
  lock.lock();
  entry.result = result;
  entry.making = false;
  made_.notify_all();
  // What is let go may be large: it is freed once the lock is.
  const std::vector<std::shared_ptr<const void>> dropped = Trim(entry);
  lock.unlock();
  return result;
}

std::vector<std::shared_ptr<const void>> SharedResults::Trim(const Entry& kept) {
  std::vector<std::shared_ptr<const void>> dropped;
  if (most_kept_ == 0) return dropped;
  for (;;) {
    size_t count = 0;
    auto oldest = results_.end();
    for (auto entry = results_.begin(); entry != results_.end(); ++entry) {
      if (!entry->second.result) continue;
      ++count;
      if (&entry->second == &kept || entry->second.making || entry->second.waiting > 0) continue;
      if (oldest == results_.end() || entry->second.used < oldest->second.used) oldest = entry;
    }
    if (count <= most_kept_ || oldest == results_.end()) return dropped;
    dropped.push_back(std::move(oldest->second.result));
    results_.erase(oldest);
  }
}

size_t SharedResults::KeyCount() {
  const std::scoped_lock lock(mutex_);
  return results_.size();
}

std::shared_ptr<const void> SharedResults::Find(const std::wstring& key) {
  const std::scoped_lock lock(mutex_);
  const auto found = results_.find(key);
  return found == results_.end() ? nullptr : found->second.result;
}

std::vector<std::byte> EncodeHierarchy(const Graph& graph, TrackCancel* track_cancel) {
  Parts parts = Build(graph, MemoryRoom(), track_cancel);
  // Taken whole at once: grown as it is written, the file would be copied over and over, at twice its size.
  struct Sizes {
    size_t total = sizeof(Header);
    void Array(const std::vector<uint32_t>& values) {
      total += kFileWord + PaddedToWords(values.size() * sizeof(uint32_t));
    }
  } sizes;
  Transfer(parts, sizes);
  std::vector<std::byte> bytes;
  bytes.reserve(sizes.total);
  bytes.resize(sizeof(Header));
  WordWriter writer(bytes);
  Transfer(parts, writer);
  const Header header{kMagic, kVersion, WordChecksum(std::span(bytes).subspan(sizeof(Header))), graph.build_hash,
                      graph.ArcCount()};
  std::memcpy(bytes.data(), &header, sizeof header);
  return bytes;
}

Hierarchy::Hierarchy(const Graph& graph, std::span<const std::byte> bytes) {
  Header header{};
  Expect(bytes.size() >= sizeof header);
  std::memcpy(&header, bytes.data(), sizeof header);
  Expect(header.magic == kMagic);
  if (header.version != kVersion) {
    throw HrException(kGraphFileDamaged,
                      L"The network's hierarchy file is of another version. Rebuild the network dataset.");
  }
  Expect(header.build_hash == graph.build_hash && header.graph_arc_count == graph.ArcCount());
  bytes = bytes.subspan(sizeof header);
  // The sum and the checks of the contents each read the whole file, so they run side by side. The checks are safe on
  // any contents, and a file is whole only when both pass. Where no thread can start, the sum is taken last.
  std::future<uint64_t> checksum =
      std::async(std::launch::async | std::launch::deferred, [bytes] { return WordChecksum(bytes); });
  WordReader reader(bytes, kDamaged);
  Transfer(*this, reader);
  Expect(reader.AtEnd());
  build_hash = header.build_hash;
  Check(*this, graph);
  Expect(header.checksum == checksum.get());
  parents_.resize(VertexCount());
  for (uint32_t vertex = 0; vertex < VertexCount(); ++vertex) {
    parents_[vertex] = first_up[vertex] == first_up[vertex + 1] ? kNoIndex : arc_high[first_up[vertex]];
  }
}

uint32_t Hierarchy::FindArc(uint32_t low, uint32_t high) const {
  const auto first = arc_high.begin() + first_up[low];
  const auto last = arc_high.begin() + first_up[low + 1];
  const auto found = std::lower_bound(first, last, high);
  return found != last && *found == high ? static_cast<uint32_t>(found - arc_high.begin()) : kNoIndex;
}

uint32_t Hierarchy::VertexOf(Arc arc, Arc pending) const {
  if (pending == kNoIndex) return arc_vertex[arc];
  for (const uint32_t vertex : PendingVerticesOf(arc)) {
    if (vertex_pending[vertex] == pending) return vertex;
  }
  return kNoIndex;
}

std::span<const uint32_t> Hierarchy::PendingVerticesOf(Arc arc) const {
  const auto range = std::ranges::equal_range(pending_vertices, arc, {}, [&](uint32_t v) { return vertex_arc[v]; });
  return {range.begin(), range.end()};
}

}  // namespace kovu
