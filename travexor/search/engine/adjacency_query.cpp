/*
 * Finds and prices the ways on from a junction, either afresh for each query or through a chained
 * hash table of earlier answers. The lists lie end to end in one element array and one cost array;
 * entries, buckets and chain links refer to them and to each other by index, so the arrays may
 * move as they grow. An answer is a view into the element array, which the next query may move or
 * clear.
 */
#include "travexor/search/engine/adjacency_query.h"

namespace kovu::astar {
namespace {

// Must ascend, since rehashing takes the first count above the current one.
constexpr uint32_t kCacheBucketCounts[] = {12451, 49331, 196751, 393383, 786589, 1573021, 3145913, 6291619, 12583063};

/// So that 32 bits number the costs in the store.
constexpr size_t kMostCacheMegabytes = 16384;

}  // namespace

AdjacencyQuery::AdjacencyQuery(const SearchRun& run, const CostEvaluator& evaluator, bool cache_on,
                               ForwardStarStats& stats)
    : run_(run), evaluator_(evaluator), stats_(stats), entry_costs_(run.width) {
  stats.CacheAdjacencyQueries = cache_on;
  if (cache_on) RehashAdjacencyCache();
}

AdjacencyQuery::Answer AdjacencyQuery::QueryAdjacencies(const SearchRecord* arrival, JunctionIndex junction,
                                                        int32_t level, const double* base) {
  ++stats_.Count;
  ++stats_.CountByMaxTraversableHierLevels[level];
  // Without a pending turn the arrival is dropped, so that arrivals by different edges share the
  // junction's one list.
  if (arrival && run_.network.CanSkipImplicitTurns && arrival->pending == kNoIndex) {
    ++stats_.DemotedJunctionCount;
    arrival = nullptr;
  }
  if (!stats_.CacheAdjacencyQueries) {
    DropLists();
    return AnswerFrom(BuildAdjacencyList(arrival, junction, level, base), level);
  }

  // The base costs are no part of the key: a hit returns the costs worked out for the query that
  // built the list.
  const Key key = arrival ? Key{arrival->arc, arrival->pending} : Key{kNoIndex, junction};
  if (const AdjacencyCacheEntry* cached = FindCached(key, level)) return AnswerFrom(*cached, level);
  // Has to come before the build, as it may drop every list, the new one included.
  MakeRoomInCache();
  AdjacencyCacheEntry& entry = entries_.emplace_back(BuildAdjacencyList(arrival, junction, level, base));
  entry.key = key;
  entry.next = std::exchange(BucketOf(key), entries_.size() - 1);
  return AnswerFrom(entry, level);
}

AdjacencyQuery::AdjacencyCacheEntry AdjacencyQuery::BuildAdjacencyList(const SearchRecord* arrival,
                                                                       JunctionIndex junction, int32_t level,
                                                                       const double* base) {
  CountRawQuery(arrival);
  const Graph& graph = run_.network.graph;
  ForwardStar& star = *run_.network.star;
  star.SetForward(evaluator_.IsForward());
  star.SetHierarchyLimit(level < run_.HierLevelCount ? level : ForwardStar::kNoHierarchyLimit);
  star.QueryAdjacencies(Junction(graph, junction), arrival ? Edge(graph, arrival->arc) : Edge(),
                        arrival ? Edge(graph, arrival->pending) : Edge(), raw_);

  AdjacencyCacheEntry list{.level = level,
                           .has_turn_restriction = raw_.depends_on_arrival,
                           .first = static_cast<uint32_t>(elements_.size())};
  // The |= does not short-circuit, so every adjacency is still appended after a turn has barred
  // one.
  for (const Adjacency& adjacency : raw_) list.has_turn_restriction |= !AppendElement(adjacency, base);
  list.count = static_cast<uint32_t>(elements_.size()) - list.first;
  if (run_.HierLevelCount > 1) {
    // Greatest HierLevel first, ties in the order found, so AnswerFrom can cut from the front:
    // levels 3, 2, 2, 1 asked for level 2 leave 2, 2, 1.
    std::ranges::sort(elements_.begin() + list.first, elements_.end(), {},
                      [](const AdjacencyElement& element) { return std::pair(-element.HierLevel, element.costs); });
  }
  stats_.RawHasTurnRestrictionCount += list.has_turn_restriction;
  return list;
}

bool AdjacencyQuery::AppendElement(const Adjacency& adjacency, const double* base) {
  const size_t width = run_.width;
  // Three blocks per element: with width 2 and 12 costs used, turn costs start at 12, edge costs
  // at 14, junction costs at 16. The slot is claimed only when the element is pushed, so an early
  // return leaves it for the next adjacency.
  const size_t end = costs_used_ + 3 * width;
  if (costs_.size() < end) costs_.resize(end);
  double* turn_costs = &costs_[costs_used_];
  double* edge_costs = turn_costs + width;
  double* junction_costs = edge_costs + width;

  if (adjacency.turn) {
    if (!evaluator_.EvaluateTurnCosts(adjacency.turn, turn_costs)) return false;
    for (size_t i = 0; i < width; ++i) entry_costs_[i] = base[i] + turn_costs[i];
    base = entry_costs_.data();
  } else {
    std::fill_n(turn_costs, width, 0);
  }
  const Arc arc = adjacency.edge.arc();
  // An impassable edge is left out but reported as true, because this does not depend on the
  // arrival.
  if (!evaluator_.EvaluateEdgeCosts(arc, {adjacency.from, adjacency.to}, base, edge_costs)) return true;

  const JunctionIndex far = adjacency.far_junction.index();
  const bool passable = !adjacency.far_junction_blocked && evaluator_.EvaluateJunctionCosts(far, junction_costs);
  // The slot may hold leftovers from a dropped list or a rejected adjacency.
  if (!passable) std::fill_n(junction_costs, width, 0);
  elements_.push_back({arc, passable ? far : kNoIndex, run_.GetElementHierLevel(arc),
                       static_cast<uint32_t>(std::exchange(costs_used_, end))});
  return true;
}

void AdjacencyQuery::CountRawQuery(const SearchRecord* arrival) {
  ++stats_.RawCount;
  if (!arrival) {
    ++stats_.RawJunctionOnlyCount;
  } else if (arrival->pending == kNoIndex) {
    ++stats_.RawJunctionEdgeCount;
  } else {
    ++(arrival->IsInsideTurn() ? stats_.RawDiffLastFromEdgeCount : stats_.RawSameLastFromEdgeCount);
  }
}

AdjacencyQuery::Answer AdjacencyQuery::AnswerFrom(const AdjacencyCacheEntry& entry, int32_t level) const {
  std::span<const AdjacencyElement> elements(elements_.data() + entry.first, entry.count);
  while (!elements.empty() && elements.front().HierLevel > level) elements = elements.subspan(1);
  return {elements, entry.has_turn_restriction};
}

// A list made for a lower level serves too, unless its turn restriction may concern an edge that is now left out.
const AdjacencyQuery::AdjacencyCacheEntry* AdjacencyQuery::FindCached(Key key, int32_t level) {
  uint32_t& head = BucketOf(key);
  for (uint32_t* link = &head; *link != kNoIndex; link = &entries_[*link].next) {
    AdjacencyCacheEntry& entry = entries_[*link];
    // One key may have several entries, built for different levels.
    if (entry.key != key || entry.level < level || (entry.level > level && entry.has_turn_restriction)) continue;
    // Moves the hit to the head of its chain; for an entry already there, the two exchanges
    // restore the same links.
    const uint32_t index = std::exchange(*link, entry.next);
    entry.next = std::exchange(head, index);
    return &entry;
  }
  return nullptr;
}

void AdjacencyQuery::MakeRoomInCache() {
  const size_t bytes = elements_.size() * sizeof(AdjacencyElement) + costs_used_ * sizeof(double);
  stats_.MaxCacheMemUsageInMB = std::max(stats_.MaxCacheMemUsageInMB, static_cast<int32_t>(bytes >> 20));
  if (bytes > std::min<size_t>(run_.environment.MaxAdjacenciesCacheSizeInMB, kMostCacheMegabytes) << 20) {
    ++stats_.EjectCacheCount;
    // Empties just the buckets in use, which needs the entries' keys and so precedes the clear.
    for (const AdjacencyCacheEntry& entry : entries_) BucketOf(entry.key) = kNoIndex;
    entries_.clear();
    DropLists();
  } else if (entries_.size() >= buckets_.size() / 2) {
    RehashAdjacencyCache();
  }
}

void AdjacencyQuery::RehashAdjacencyCache() {
  const uint32_t* count = std::ranges::upper_bound(kCacheBucketCounts, buckets_.size());
  // An empty table gets the first count; at the last count the table stays and its chains grow
  // longer.
  if (count == std::end(kCacheBucketCounts)) return;
  buckets_.assign(*count, kNoIndex);
  for (uint32_t i = 0; i < entries_.size(); ++i) entries_[i].next = std::exchange(BucketOf(entries_[i].key), i);
}

uint32_t& AdjacencyQuery::BucketOf(Key key) {
  return buckets_[(key.arrival + key.pending_or_junction) % static_cast<uint32_t>(buckets_.size())];
}

void AdjacencyQuery::DropLists() {
  elements_.clear();
  costs_used_ = 0;
}

}  // namespace kovu::astar
