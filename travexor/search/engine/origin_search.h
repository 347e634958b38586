#pragma once

#include <vector>

#include "travexor/search/engine/arrivals.h"
#include "travexor/search/engine/frontier.h"
#include "travexor/search/engine/level_ascent.h"
#include "travexor/search/engine/pair_table.h"

namespace kovu::astar {

/// Searches from one origin at a time to the canonical destinations. An exact search is the case of a single level.
class OriginSearch {
 public:
  struct Limits {
    double cutoff;
    int32_t target_count;
    /// The ordering cost beyond which no destination wants another origin.
    double bound;
  };

  /// `found_origins` is null unless the run has them, and `pairs` unless it keeps paths.
  OriginSearch(SearchRun& run, const DestinationSet& destinations, const FoundOrigins* found_origins, PairTable* pairs);

  /// `origin_index` is that of the origin at this place.
  void FullOriginSearch(const SearchLocation& origin, size_t origin_index, const Limits& limits);

  /// Of the last search, by canonical destination. A path is only good where there are costs.
  const CostTable& costs() const { return arrivals_.costs(); }
  const PathLink* PathTo(uint32_t canonical) const { return paths_[canonical]; }

 private:
  void SeedOriginSearch(const SearchLocation& origin);
  void SearchFromOrigin(const SearchLocation& origin);
  /// Answers whether the search is over.
  bool Visit(SearchRecord& record);
  void Climb(SearchRecord& record);
  void ScanJunction(SearchRecord* arrival, JunctionIndex junction, const double* costs);
  void NoteQueued(const SearchRecord& record, bool is_new);
  void CountOpen(const SearchRecord& record, int32_t change);
  bool TestForEnd(double cost);
  void KeepPaths();
  void HighlightPaths();

  SearchRun& run_;
  const FoundOrigins* found_origins_;
  PairTable* pairs_;
  OriginSearchStats& stats_;
  Frontier frontier_;
  Arrivals arrivals_;
  std::vector<const PathLink*> paths_;

  // Of the running search.
  double cutoff_ = kNoCost;
  LevelAscent ascent_;
  double dearest_seed_ = 0;
  int32_t edges_since_test_ = 0;
  /// In an input-invariant run: the queued records of each level, and the lowest level that has any.
  ByLevel<int64_t> open_counts_{};
  int32_t lowest_open_level_ = 1;
};

}  // namespace kovu::astar
