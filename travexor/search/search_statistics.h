#pragma once

// What one run of the classic search counts and times. The names are those of its summary log.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "travexor/base/stopwatch.h"

namespace kovu {

inline constexpr int32_t kMaxHierLevels = 16;

/// One value for each hierarchy level; entry 0 is unused.
template <class T>
using ByLevel = std::array<T, kMaxHierLevels + 1>;

/// The least and the greatest of some figure over the single searches of a stage.
struct CountRange {
  int32_t min = std::numeric_limits<int32_t>::max();
  int32_t max = 0;

  void Add(int64_t value) {
    *this = {std::min(min, static_cast<int32_t>(value)), std::max(max, static_cast<int32_t>(value))};
  }
};

struct StageTimers {
  Stopwatch Solve;
  Stopwatch BarrierSearch;
  Stopwatch SearchFromDestinations;
  Stopwatch SearchFromOrigins;
  Stopwatch FullOriginSearch;
  Stopwatch SearchFromOrigin;
  Stopwatch DeriveDestinationSolution;
  Stopwatch DeriveOriginSolution;
};

/// The adjacency queries of one stage. The raw ones went to the forward star rather than to the cache.
struct ForwardStarStats {
  bool CacheAdjacencyQueries = false;
  int32_t EjectCacheCount = 0;
  int32_t MaxCacheMemUsageInMB = 0;
  int64_t Count = 0;
  ByLevel<int64_t> CountByMaxTraversableHierLevels{};
  int64_t DemotedJunctionCount = 0;
  int64_t HasTurnRestrictionCount = 0;
  int64_t SetScannedCount = 0;
  int64_t RawCount = 0;
  int64_t RawJunctionOnlyCount = 0;
  int64_t RawJunctionEdgeCount = 0;
  int64_t RawSameLastFromEdgeCount = 0;
  int64_t RawDiffLastFromEdgeCount = 0;
  int64_t RawHasTurnRestrictionCount = 0;
};

/// What the searches from origins and those from destinations both count. "Matched" are the locations on the far side.
struct SearchStats {
  int64_t LoopCount = 0;
  int64_t ScannedEdgeCount = 0;
  int64_t ExceedCutoffCount = 0;
  int64_t IsScannedJunctionCount = 0;
  int64_t IsScannedEdgeCount = 0;
  int64_t UpdateMaxBoundCount = 0;
  int64_t MatchEdgeCalls = 0;
  int64_t UsefulMatchEdgeCalls = 0;
  int64_t MatchedEdgeCount = 0;
  int64_t MatchedEdgeSettledCount = 0;
  int64_t MatchedEdgeIncreaseCount = 0;
  int64_t MatchedJunctionCount = 0;
  int64_t MatchedJunctionSettledCount = 0;
  int64_t MatchedJunctionIncreaseCount = 0;
  int64_t TotalRecCount = 0;
  CountRange RecCount;
  CountRange RecMemUsageInMB;
  CountRange HeapSize;
  CountRange HeapFinalSize;
  ByLevel<int64_t> HeapInsertCountByHierLevels{};
  ByLevel<int64_t> HeapDecreaseCostCountByHierLevels{};
  ByLevel<int64_t> HeapIncreaseCostCountByHierLevels{};
  ForwardStarStats FStarStats;
};

struct OriginSearchStats : SearchStats {
  int32_t OriginCount = 0;
  int32_t FullOriginSearchCount = 0;
  int32_t DeriveSolnCount = 0;
  ByLevel<int64_t> HeapExcludeCountByHierLevels{};
};

struct DestSearchStats : SearchStats {
  int32_t DestinationCount = 0;
  int32_t CanonicalCount = 0;
  int32_t FullAscentCount = 0;
  int32_t CoverExtentCount = 0;
  int32_t ExhaustedSearchCount = 0;
  int32_t MinDestSearchHierLevel = std::numeric_limits<int32_t>::max();
  int32_t TransitionCount = 0;
  int32_t DestEdgePoolMemUsageInMB = 0;
  int64_t UnscaledEdgeCount = 0;
  int64_t BarrierUnscaledEdgeCount = 0;
  int32_t HierBoundaryCount = 0;
  int32_t HierUnrolledBoundaryCount = 0;
  int32_t AppendExtentCount = 0;
};

struct SearchStatistics {
  int32_t HierLevelCount = 1;
  ByLevel<double> HierMinCosts{};
  StageTimers timers;
  OriginSearchStats OriginStats;
  DestSearchStats DestStats;
  ForwardStarStats BarrierFStarStats;

  /// Those of all three stages that went to the forward star.
  int64_t AdjacencyQueryCount() const {
    return OriginStats.FStarStats.RawCount + DestStats.FStarStats.RawCount + BarrierFStarStats.RawCount;
  }
  /// The time of the three stages together.
  double StageSeconds() const {
    return timers.BarrierSearch.Seconds() + timers.SearchFromDestinations.Seconds() +
           timers.SearchFromOrigins.Seconds();
  }
};

}  // namespace kovu
