#pragma once

#include <span>
#include <vector>

#include "travexor/search/engine/search_run.h"

namespace kovu::astar {

/// One way on from a junction, priced.
struct AdjacencyElement {
  Arc arc;
  JunctionIndex to_junction;  ///< kNoIndex when it cannot be reached or passed.
  int32_t HierLevel;
  uint32_t costs;  ///< Where its costs begin in the query's store.
};

/// Asks the forward star for the ways on from junctions and prices them, for one stage. With the cache on, it keeps the
/// answers until they outgrow their memory, and then starts over.
class AdjacencyQuery {
 public:
  struct Answer {
    /// Lowest level first. Good until the next query.
    std::span<const AdjacencyElement> elements;
    /// Whether another arrival might have more ways on.
    bool has_turn_restriction;
  };

  AdjacencyQuery(const SearchRun& run, const CostEvaluator& evaluator, bool cache_on, ForwardStarStats& stats);

  /// The edges of `level` and above. `arrival` is null where a search begins; `base` holds the costs at the junction.
  Answer QueryAdjacencies(const SearchRecord* arrival, JunctionIndex junction, int32_t level, const double* base);

  const double* TurnCosts(const AdjacencyElement& element) const { return &costs_[element.costs]; }
  const double* EdgeCosts(const AdjacencyElement& element) const { return TurnCosts(element) + run_.width; }
  /// Zeros for an element without a junction.
  const double* JunctionCosts(const AdjacencyElement& element) const { return EdgeCosts(element) + run_.width; }

 private:
  /// An arrival, with the arc on which its pending turn began; or else a junction.
  struct Key {
    Arc arrival;
    uint32_t pending_or_junction;

    bool operator==(const Key&) const = default;
  };

  struct AdjacencyCacheEntry {
    Key key;
    int32_t level;
    bool has_turn_restriction;
    uint32_t first;
    uint32_t count;
    uint32_t next;
  };

  AdjacencyCacheEntry BuildAdjacencyList(const SearchRecord* arrival, JunctionIndex junction, int32_t level,
                                         const double* base);
  /// False when the turn is what bars the way.
  bool AppendElement(const Adjacency& adjacency, const double* base);
  void CountRawQuery(const SearchRecord* arrival);
  Answer AnswerFrom(const AdjacencyCacheEntry& entry, int32_t level) const;
  const AdjacencyCacheEntry* FindCached(Key key, int32_t level);
  void MakeRoomInCache();
  void RehashAdjacencyCache();
  uint32_t& BucketOf(Key key);
  void DropLists();

  const SearchRun& run_;
  const CostEvaluator& evaluator_;
  ForwardStarStats& stats_;
  Adjacencies raw_;
  Costs entry_costs_;
  std::vector<AdjacencyElement> elements_;
  std::vector<double> costs_;
  size_t costs_used_ = 0;
  std::vector<AdjacencyCacheEntry> entries_;
  std::vector<uint32_t> buckets_;
};

}  // namespace kovu::astar
