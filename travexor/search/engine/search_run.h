#pragma once

#include <vector>

#include "travexor/base/block_pool.h"
#include "travexor/base/paged_sparse_array.h"
#include "travexor/search/engine/cost_evaluator.h"
#include "travexor/search/engine/search_log.h"
#include "travexor/search/paged_bit_set.h"
#include "travexor/search/search_request.h"

namespace kovu::astar {

/// What the stages of one Solve share. It is made anew for each, so that no mark outlives its run.
///
/// Levels run from 1, the most important roads, to HierLevelCount, the lowest level. To climb is to lower the number.
class SearchRun {
 public:
  using JunctionLevelArray = PagedSparseArray<int32_t, 4096>;

  SearchRun(const SearchNetwork& network, const MultiAStarSettings& settings, const MultiAStarEnvironment& environment,
            const SearchRequest& request, SearchStatistics& statistics, SearchLog& log);

  int32_t GetElementHierLevel(Arc arc) const {
    return network.ExactSearch() ? 1 : std::min(network.HierarchyValue(arc), HierLevelCount);
  }

  /// For the search from origins, and for pricing what it found.
  CostEvaluator OriginEvaluator() const;
  BlockPool NewPool(size_t slot_size) const { return BlockPool(slot_size, environment.MaxMemUsageBytes); }

  /// Counts a pop, and now and then throws E_ABORT if the user has cancelled.
  void CountPop() {
    if (loop_counter_++ % kPopsPerCancelCheck == 0) CheckCancel();
  }
  void ShowMessage(std::span<const std::wstring> messages, size_t index) const;
  void StepProgressor() const;

  static void Raise(JunctionLevelArray& levels, JunctionIndex junction, int32_t level) {
    if (level > levels[junction]) levels.Set(junction, level);
  }

  const SearchNetwork& network;
  const MultiAStarSettings& settings;
  const MultiAStarEnvironment& environment;
  const SearchRequest& request;
  SearchStatistics& statistics;
  SearchLog& log;
  const size_t width;

  const bool IsTimeDependent;
  const bool InputInvariantSearch;
  /// Whether the searches from destinations look for the origins near them.
  const bool CanonicalOrigins;

  const std::vector<SearchLocation> origins;
  const std::vector<SearchLocation> destinations;
  /// The elements that barriers block or adjust; none in an exact run.
  const std::vector<SearchLocation> barriers;

  const int32_t HierLevelCount;
  const int32_t TopHierarchyLevel;
  ByLevel<double> HierLevelScales{};
  ByLevel<double> HierMinCosts{};

  /// The arcs that the search from origins takes at their true cost, whatever their level.
  PagedBitSet UnscaledEdges;
  /// The lowest level to which it looks at a junction, however high it has climbed; 0 for most.
  JunctionLevelArray JunctionLevels;
  /// The same for the search from destinations.
  PagedBitSet BarrierUnscaledEdges;
  JunctionLevelArray BarrierJunctionLevels;

 private:
  static constexpr uint32_t kPopsPerCancelCheck = 1024;

  std::vector<SearchLocation> Load(std::span<const SearchLocation> given) const;
  int32_t CountLevels() const;
  void PrepareHierarchyLevels();
  void CheckCancel() const;

  uint32_t loop_counter_ = 0;
};

inline int32_t Megabytes(const BlockPool& pool) {
  return static_cast<int32_t>(pool.blocks_in_use() * BlockPool::kSlotBytesPerBlock >> 20);
}

}  // namespace kovu::astar
