#pragma once

#include "travexor/search/engine/search_run.h"

namespace kovu::astar {

/// The level on which a search works. It starts on the lowest, and climbs once it has met enough better roads.
class LevelAscent {
 public:
  explicit LevelAscent(const SearchRun& run) : run_(&run), level_(run.HierLevelCount) {}

  int32_t level() const { return level_; }
  bool IsOnLowestLevel() const { return level_ == run_->HierLevelCount; }
  bool IsOnTopLevel() const { return level_ <= run_->TopHierarchyLevel; }

  /// Counts a popped record, unless it is an edge of no cost that lies below the level; says whether it did.
  bool CountEdge(const SearchRecord& record) {
    const bool counts =
        record.HierLevel <= level_ || record.EndImpedance() != record.start_costs(run_->width)[kImpedance];
    edges_ += counts;
    return counts;
  }

  void CountTransition(const SearchRecord& from, const SearchRecord& to) {
    transitions_ += from.HierLevel >= level_ && to.HierLevel < level_;
  }

  /// Climbs one level if that is due after this record, and says so.
  bool TryAscend(const SearchRecord& record) {
    const MultiAStarSettings& settings = run_->settings;
    const int64_t needed =
        int64_t{settings.HierMinToTransitions} * (level_ <= 2 && !run_->InputInvariantSearch ? 2 : 1);
    if (IsOnTopLevel() || transitions_ < needed || edges_ < settings.HierMinScannedEdges ||
        record.EndImpedance() < run_->HierMinCosts[level_]) {
      return false;
    }
    --level_;
    run_->log.Line("  Ascending to level {}  (Transitions {}  ScannedEdges {}  Cost {:f})", level_, transitions_,
                   edges_, record.Cost());
    transitions_ = edges_ = 0;
    return true;
  }

 private:
  const SearchRun* run_;
  int32_t level_;
  int64_t edges_ = 0;
  int64_t transitions_ = 0;
};

}  // namespace kovu::astar
