#pragma once

#include <vector>

#include "travexor/search/engine/entry_index.h"

namespace kovu::astar {

/// The origins that the searches from destinations meet while they still see every road. An input-invariant run without
/// paths takes these costs as they are, and need not search for such pairs again. They lack the origins' added costs.
class FoundOrigins {
 public:
  FoundOrigins(SearchRun& run, uint32_t canonical_count);

  bool IsSettled(uint32_t destination, size_t origin) const { return settled_[IndexOf(destination, origin)]; }
  const double* CostsOf(uint32_t destination, size_t origin) const { return costs_[IndexOf(destination, origin)]; }

  // The rest concerns the destination that is being searched from.

  void BeginRow(uint32_t destination);
  bool HasOriginOn(Arc arc) const { return entries_.OnArc(arc) != nullptr; }
  void MatchEdgeOrigin(const SearchRecord& record);
  /// `record` is null at the destination's own junction.
  void MatchJunctionOrigin(JunctionIndex junction, const double* costs, const SearchRecord* record);

  /// Whether no record of this cost can improve any origin.
  bool AreAllFoundBefore(double cost) const { return cost > largest_open_bound_; }
  /// Settles the origins that no record of this cost can improve; with kNoCost, all.
  void SettleBefore(double cost);

 private:
  size_t IndexOf(uint32_t destination, size_t origin) const { return destination * run_.origins.size() + origin; }
  /// The record cost up to which an origin may still improve.
  double BoundOf(size_t origin) const;
  bool Improve(uint32_t origin, const double* costs);

  SearchRun& run_;
  SearchStats& stats_;
  CostEvaluator evaluator_;
  EntryIndex entries_;
  std::vector<double> OriginEntryBound;
  CostTable costs_;
  std::vector<bool> settled_;
  Costs arrival_;
  size_t row_ = 0;
  size_t unfound_count_ = 0;
  double largest_open_bound_ = kNoCost;
};

}  // namespace kovu::astar
