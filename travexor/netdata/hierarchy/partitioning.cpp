/*
 * Gives each edge of the network a hierarchy level, a subgraph number and, where there is one, a
 * boundary level. ComputeSubgraphHierarchies takes the connected subgraphs one after another,
 * contracts each and has PartitionHierarchyLevels split it at the top level; the resulting parts
 * are processed on several threads. Each part writes into tables of its own, which are merged on
 * the calling thread once all workers have stopped. In the level tables the index is the edge ID
 * and -1 means that no level has been set.
 */
#include "travexor/netdata/hierarchy/partitioning.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "platform/framework/settings.h"
#include "platform/framework/thread_start.h"
#include "platform/framework/usable_cpus.h"
#include "travexor/base/settings_keys.h"
#include "travexor/netdata/hierarchy/dissolved_graph.h"
#include "travexor/netdata/hierarchy/hierarchy_log.h"
#include "travexor/netdata/hierarchy/travel_modes.h"

namespace kovu::hierarchy {
namespace {

constexpr size_t kMostUnpartitionedJunctions = 2048;

// Everything one task writes is in here, so workers share no tables and need no lock for them. The
// price is a level table of full size per part. `index` serves the log only.
struct PartitionWork {
  HierarchyPartition partition;
  EdgeLevels levels;
  BoundaryLevels boundary;
  size_t index = 0;
};

// The edge set that comes back from the levels below the top feeds both following calls, which
// work at the top level itself.
void ProcessSubgraph(PartitionWork& work, const HierarchyLog& log) {
  log.Write(L"Begin processing thread input: " + std::to_wstring(work.index));
  const EdgeSet through = ProcessPartitionLevel(work.partition, work.levels, work.boundary, kTopLevel + 1, log);
  CollectEntryEdges(work.partition, through, work.boundary, work.levels, kTopLevel);
  AssignLevelToEdgeSet(through, work.partition.graph, work.levels, kTopLevel);
  log.Write(L"End processing thread input: " + std::to_wstring(work.index));
}

void RunPartitionTasks(std::vector<PartitionWork>& items, int workers, const HierarchyLog& log) {
  ForEachInParallel(items.size(), workers, [&](size_t i) { ProcessSubgraph(items[i], log); });
}

// An edge between two parts gets a level from both, and the smaller positive one wins: from -1,
// merging 3, then 2, then 4 gives 3, 2, 2. `into` must be at least as long as `from`.
void MergeLevels(const EdgeLevels& from, EdgeLevels& into) {
  for (size_t slot = 0; slot < from.size(); ++slot) {
    if (from[slot] > 0 && (into[slot] < 0 || into[slot] > from[slot])) into[slot] = from[slot];
  }
}

// On an edge present in both, 3 merged with an incoming 5 stays 3 with `keep_smaller` and becomes
// 5 without it.
void MergeBoundary(const BoundaryLevels& from, BoundaryLevels& into, bool keep_smaller) {
  for (const auto& [edge, level] : from) {
    const auto [entry, inserted] = into.try_emplace(edge, level);
    if (!inserted) entry->second = keep_smaller ? std::min(entry->second, level) : level;
  }
}

}  // namespace

void ForEachInParallel(size_t count, int workers, const std::function<void(size_t)>& body) {
  // A single item runs on the calling thread, and its exception passes straight through.
  if (count == 1) return body(0);
  std::atomic<size_t> next = 0;
  std::atomic<bool> failed = false;
  std::exception_ptr error;
  std::mutex error_mutex;
  const auto work = [&] {
    // The atomic counter hands each index to one thread only. An index drawn after a failure is
    // dropped without a call.
    for (size_t i = next++; i < count && !failed; i = next++) {
      try {
        body(i);
      } catch (...) {
        // Threads may fail at the same time; the lock lets the first to arrive store its error,
        // and the later ones are discarded.
        const std::lock_guard lock(error_mutex);
        if (!error) error = std::current_exception();
        failed = true;
      }
    }
  };
  // The lower bound is applied before the cast, as a negative count would turn into a huge
  // unsigned one. A count of 0 asks for no threads.
  RunOnThreads(std::min(count, static_cast<size_t>(std::max(workers, 1))), work);
  if (error) std::rethrow_exception(error);
}

int WorkerCount() {
  const int fallback = std::getenv("WINEPREFIX") != nullptr ? 6 : 3;
  const int setting = GetRegInt(kSettingsKey, L"MaxCPUForGH", fallback);
  const auto half = static_cast<int>(UsableCpuCount() / 2);
  // With 16 usable CPUs and a setting of 3 the result is 3, with 4 CPUs it is 2. One CPU, or a
  // setting of zero or less, gives 1.
  return std::max(1, std::min(setting, half));
}

void PartitionHierarchyLevels(HierarchyPartition& partition, EdgeLevels& levels, BoundaryLevels& boundary, int workers,
                              const HierarchyLog& log) {
  if (partition.graph.junctions.size() <= kMostUnpartitionedJunctions) {
    return AssignLevelToAllEdges(partition.graph, levels, kTopLevel);
  }
  log.Write(L"Performing level one partitioning (serial)");
  std::vector<HierarchyPartition> parts = PartitionGraphWithMetis(partition, kTopLevel, log);
  std::vector<PartitionWork> items;
  items.reserve(parts.size());
  for (HierarchyPartition& part : parts) {
    // The size is read before the new item is appended, so it equals the item's own position.
    items.push_back({std::move(part), EdgeLevels(levels.size(), -1), {}, items.size()});
  }
  parts.clear();
  log.Write(L"Performing level two+ partitioning (parallel)");
  // The parts hold their own copies by now, so the whole graph need not stay in memory during the
  // parallel work. The caller gets the partition back empty.
  partition.Clear();
  RunPartitionTasks(items, workers, log);
  // Both merges keep the smallest level, so the result does not depend on which thread finished
  // first.
  for (const PartitionWork& item : items) {
    MergeLevels(item.levels, levels);
    MergeBoundary(item.boundary, boundary, true);
  }
}

EdgeHierarchy ComputeSubgraphHierarchies(std::vector<AnalysisGraph>& subgraphs, int32_t edge_count,
                                         std::pmr::memory_resource& memory, int workers, const HierarchyLog& log) {
  // Edge IDs start at 1, so 100 edges need 101 slots; a negative count gives empty tables.
  const size_t slots = edge_count >= 0 ? static_cast<size_t>(edge_count) + 1 : 0;
  EdgeHierarchy result{EdgeLevels(slots, -1), std::vector<uint32_t>(slots, kNoSubgraph), {}};
  result.boundary.reserve(slots / 20);
  uint32_t number = 0;
  for (AnalysisGraph& subgraph : subgraphs) {
    ++number;
    log.Write(L"Processing subgraph with " + std::to_wstring(subgraph.edges.size()) + L" edges");
    // Has to come before the contraction and the move below, while the subgraph still has its
    // original edges. Numbers start at 1, in the order of the list.
    for (const auto& [id, edge] : subgraph.edges) {
      const auto slot = static_cast<size_t>(EdgeOfDirected(id));
      if (slot < slots) result.subgraphs[slot] = number;
    }
    DissolveGraph(subgraph, memory, log);
    HierarchyPartition partition{std::move(subgraph), {}, {}};
    EdgeLevels levels(slots, -1);
    BoundaryLevels boundary;
    boundary.reserve(slots / 50);
    PartitionHierarchyLevels(partition, levels, boundary, workers, log);
    // Copies only the slots that this subgraph has set, so the levels of earlier subgraphs
    // survive.
    for (size_t slot = 0; slot < slots; ++slot) {
      if (levels[slot] != -1) result.levels[slot] = levels[slot];
    }
    MergeBoundary(boundary, result.boundary, false);
  }
  subgraphs.clear();
  return result;
}

}  // namespace kovu::hierarchy
