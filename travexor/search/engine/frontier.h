#pragma once

#include <optional>
#include <vector>

#include "travexor/search/engine/adjacency_query.h"
#include "travexor/search/engine/record_dump.h"
#include "travexor/search/engine/search_heap.h"
#include "travexor/search/random_level_index.h"

namespace kovu::astar {

/// The label-setting core of all three stages: the records of one search at a time, their queue, and what is scanned.
class Frontier {
 public:
  struct Options {
    RecordDump::Stage stage;
    bool cache_adjacencies = false;
    /// Whether anything follows a record's `previous`. Otherwise popped records can be given back at once.
    bool needs_chains = true;
    /// Whether the records of a search must outlast it.
    bool keeps_records = false;
  };

  Frontier(SearchRun& run, CostEvaluator evaluator, SearchStats& stats, Options options);

  const CostEvaluator& evaluator() const { return evaluator_; }
  bool IsDumped() const { return dump_.IsOn(); }

  /// Queues the way from a location to the end of one of its sides. Null when that side is closed there.
  SearchRecord* SeedEdge(const SearchLocation& location, EdgeDirection side, int32_t level);

  /// Null when none is left. Throws when the user has cancelled.
  SearchRecord* Pop();
  /// Says that the caller is done with a popped record.
  void Release(SearchRecord& record) {
    if (recycles_) pool_.Free(&record);
  }

  struct Expansion {
    SearchRecord* arrival;  ///< Null where the search begins.
    JunctionIndex junction;
    const double* costs;  ///< At the junction, its own included.
    int32_t query_level;
    int32_t creation_level;
  };

  /// Queues the ways on from a junction, and closes it unless another arrival might do better.
  ///
  /// `scale_of(element)` gives the factor for the edge's ordering cost, or nothing to leave it out.
  /// `on_queued(record, is_new)` hears of each record that joins the queue or takes its twin's place there.
  template <class ScaleOf, class OnQueued>
  void ScanJunction(const Expansion& from, ScaleOf scale_of, OnQueued on_queued) {
    const auto [elements, has_turn_restriction] =
        query_.QueryAdjacencies(from.arrival, from.junction, from.query_level, from.costs);
    bool may_close = !has_turn_restriction;
    for (const AdjacencyElement& element : elements) {
      const Arc pending =
          run_.network.graph.PendingTurnAfter(element.arc, from.arrival ? from.arrival->pending : kNoIndex);
      const uint32_t turn_mark = TurnMark(element.arc, pending);
      may_close = may_close && turn_mark == 0 && query_.TurnCosts(element)[kOrder] <= 0;
      const std::optional<double> scale = scale_of(element);
      if (!scale) continue;
      if (scanned_.IsMarked(element.arc, ElementType::kEdge, turn_mark)) {
        ++stats_.IsScannedEdgeCount;
        continue;
      }
      SearchRecord& record = Extend(from, element, pending, *scale);
      const SearchHeap::Outcome outcome = Queue(record);
      if (outcome != SearchHeap::Outcome::kRejected) on_queued(record, outcome == SearchHeap::Outcome::kInserted);
    }
    stats_.FStarStats.HasTurnRestrictionCount += has_turn_restriction;
    stats_.FStarStats.SetScannedCount += may_close;
    if (may_close) Close(from.junction);
  }

  void MarkEdgeScanned(const SearchRecord& record) {
    scanned_.Mark(record.arc, ElementType::kEdge, TurnMark(record.arc, record.pending));
  }
  void Close(JunctionIndex junction) { scanned_.Mark(junction, ElementType::kJunction); }
  bool IsClosed(JunctionIndex junction) { return scanned_.IsMarked(junction, ElementType::kJunction); }

  /// Counts and dumps the search from that location, and makes ready for the next.
  void EndSearch(uint32_t location_id);

 private:
  /// Inside a turn, an edge is scanned once for each arc on which the turn can have begun.
  static uint32_t TurnMark(Arc arc, Arc pending) { return pending == kNoIndex || pending == arc ? 0 : pending + 1; }

  SearchRecord& NewRecord();
  SearchRecord& Extend(const Expansion& from, const AdjacencyElement& element, Arc pending, double scale);
  SearchHeap::Outcome Queue(SearchRecord& record);

  SearchRun& run_;
  CostEvaluator evaluator_;
  SearchStats& stats_;
  AdjacencyQuery query_;
  RecordDump dump_;
  const bool recycles_;
  const bool keeps_records_;
  BlockPool pool_;
  SearchHeap heap_;
  RandomLevelIndex scanned_;
  std::vector<const SearchRecord*> popped_records_;  // Only for the dump.
  uint32_t allocations_ = 0;
};

}  // namespace kovu::astar
