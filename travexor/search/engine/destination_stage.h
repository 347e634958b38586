#pragma once

#include <optional>

#include "travexor/search/engine/destination_set.h"
#include "travexor/search/engine/found_origins.h"
#include "travexor/search/engine/frontier.h"
#include "travexor/search/engine/level_ascent.h"
#include "travexor/search/extent_accumulator.h"

namespace kovu::astar {

/// The second stage of a hierarchical run. A search from an origin never climbs down again, so a search from each
/// destination climbs to meet it. Wherever that moves onto a better road, or gives up a lesser one, it leaves a
/// transition: an entry with the remaining costs, or a chain of unscaled edges for the other search to follow.
///
/// Entries point to the stage's records, so it must outlive the search from origins.
class DestinationStage {
 public:
  DestinationStage(SearchRun& run, DestinationSet& destinations);

  void SearchFromDestinations();

  /// Null unless the run has CanonicalOrigins.
  const FoundOrigins* found_origins() const { return found_origins_ ? &*found_origins_ : nullptr; }

 private:
  enum class Progress { kGoOn, kFoundAllOrigins, kReachedTop, kCoveredOrigins };

  void SeedDestinationSearch();
  void SearchFromDestination();
  Progress Visit(SearchRecord& record);
  /// Answers whether there is any way on.
  bool ScanDestinationJunction(SearchRecord* arrival, JunctionIndex junction, const double* costs);
  void MarkInvariantTransitions(SearchRecord& record);
  /// Answers whether the record moves onto a better road.
  bool MarkTransitions(SearchRecord& record, bool has_way_on);
  bool CoversOrigins(const SearchRecord& record, bool is_transition, bool has_way_on);
  /// Leaves a transition for each record that is still queued below that level.
  void Unroll(int32_t level);
  void RecordBoundary(SearchRecord& record, std::string_view kind, int32_t& counter);
  void RecordTransition(SearchRecord& record, bool keep_chain);
  void AddTransitionEntry(const SearchRecord& record);
  void Unscale(const SearchRecord& record);
  FoundOrigins* OriginsInSight() { return found_origins_ && ascent_.IsOnLowestLevel() ? &*found_origins_ : nullptr; }

  SearchRun& run_;
  DestinationSet& destinations_;
  DestSearchStats& stats_;
  /// Whether the search from origins must travel each way down itself, for its path or for its times.
  const bool keeps_chains_;
  Frontier frontier_;
  std::optional<FoundOrigins> found_origins_;
  ExtentAccumulator origins_extent_;
  double max_origin_cutoff_ = 0;

  // Of the running search.
  uint32_t index_ = 0;
  double cutoff_ = kNoCost;
  LevelAscent ascent_;
  ExtentAccumulator search_extent_;
  int32_t edges_since_extent_test_ = 0;
};

}  // namespace kovu::astar
