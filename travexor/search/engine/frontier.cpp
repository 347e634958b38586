/*
 * Runs the record cycle of a search: SeedEdge queues the first records, Pop hands out the
 * cheapest, and ScanJunction builds its successors through Extend and Queue. Heap, scan marks and
 * pool serve one search at a time, and EndSearch clears them for the next, except that the pool is
 * kept when records must outlast their search.
 */
#include "travexor/search/engine/frontier.h"

namespace kovu::astar {

// The adjacency query gets the member evaluator_, since the parameter has been moved from by then.
// Recycling is off while dumping because popped_records_ still points to the popped records. Each
// pool block holds a record and two cost rows, start and end.
Frontier::Frontier(SearchRun& run, CostEvaluator evaluator, SearchStats& stats, Options options)
    : run_(run),
      evaluator_(std::move(evaluator)),
      stats_(stats),
      query_(run, evaluator_, options.cache_adjacencies, stats.FStarStats),
      dump_(run, options.stage),
      recycles_(!options.needs_chains && !dump_.IsOn()),
      keeps_records_(options.keeps_records),
      pool_(run.NewPool(sizeof(SearchRecord) + 2 * run.width * sizeof(double))),
      scanned_(run.network.graph.JunctionCount(), run.network.graph.ArcCount()) {}

SearchRecord& Frontier::NewRecord() {
  SearchRecord& record = *pool_.New<SearchRecord>();
  // The count runs on across searches, so ids do not repeat when the pool is recycled.
  record.dump_id = static_cast<int32_t>(++allocations_);
  return record;
}

SearchRecord* Frontier::SeedEdge(const SearchLocation& location, EdgeDirection side, int32_t level) {
  const size_t width = run_.width;
  SearchRecord& record = NewRecord();
  record.arc = run_.network.ArcOf(location, side);
  record.pending = run_.network.graph.PendingTurnAfter(record.arc, kNoIndex);
  record.entry_fraction = location.FractionOn(side);
  record.HierLevel = static_cast<uint8_t>(run_.GetElementHierLevel(record.arc));
  record.CreationLevel = static_cast<uint8_t>(level);
  double* start = record.start_costs(width);
  std::fill_n(start, width, 0);
  // The added cost goes in before the edge is evaluated, and reaches the end costs when the start
  // is added to them below.
  AddImpedance(start, location.AddedCost.value);

  const auto junction = evaluator_.PassRestOfEdge(record.arc, record.entry_fraction, start, record.end_costs());
  if (!junction) {
    pool_.Free(&record);
    return nullptr;
  }
  record.to_junction = *junction;
  AddCosts(record.end_costs(), start, width);
  heap_.Insert(&record);
  return &record;
}

SearchRecord& Frontier::Extend(const Expansion& from, const AdjacencyElement& element, Arc pending, double scale) {
  SearchRecord& record = NewRecord();
  record.arc = element.arc;
  record.pending = pending;
  record.to_junction = element.to_junction;
  record.entry_fraction = evaluator_.IsForward() ? 0 : 1;
  // A recycled arrival's memory may soon hold another record, so no pointer to it is kept;
  // has_previous still tells a seed from a successor.
  record.previous = recycles_ ? nullptr : from.arrival;
  record.has_previous = from.arrival != nullptr;
  record.HierLevel = static_cast<uint8_t>(element.HierLevel);
  record.CreationLevel = static_cast<uint8_t>(from.creation_level);

  const double* turn = query_.TurnCosts(element);
  const double* edge = query_.EdgeCosts(element);
  const double* junction = query_.JunctionCosts(element);
  double* start = record.start_costs(run_.width);
  for (size_t i = 0; i < run_.width; ++i) {
    start[i] = from.costs[i] + turn[i];
    // Only the ordering cost is scaled. From 10, with turn 1, edge 4, junction 2 and scale 0.5, it
    // starts at 11 and ends at 15; any other cost with these numbers ends at 17.
    record.end_costs()[i] = start[i] + (i == kOrder ? scale : 1) * edge[i] + junction[i];
  }
  return record;
}

SearchHeap::Outcome Frontier::Queue(SearchRecord& record) {
  const auto [outcome, loser] = heap_.Insert(&record);
  ByLevel<int64_t>& counts = outcome == SearchHeap::Outcome::kInserted   ? stats_.HeapInsertCountByHierLevels
                             : outcome == SearchHeap::Outcome::kReplaced ? stats_.HeapDecreaseCostCountByHierLevels
                                                                         : stats_.HeapIncreaseCostCountByHierLevels;
  // Counted before the loser is freed, as the loser may be this very record. After kRejected the
  // caller must not touch it.
  ++counts[record.HierLevel];
  if (loser) pool_.Free(loser);
  return outcome;
}

SearchRecord* Frontier::Pop() {
  run_.CountPop();
  SearchRecord* record = heap_.PopMin();
  if (record && dump_.IsOn()) popped_records_.push_back(record);
  return record;
}

void Frontier::EndSearch(uint32_t location_id) {
  // Marks and heap must be read before they are cleared below, and the dump must be written before
  // the pool is recycled.
  const int64_t record_count = scanned_.EdgeMarkCount() + heap_.size();
  stats_.TotalRecCount += record_count;
  stats_.RecCount.Add(record_count);
  stats_.RecMemUsageInMB.Add(Megabytes(pool_));
  stats_.HeapSize.Add(heap_.peak_size());
  stats_.HeapFinalSize.Add(heap_.size());

  if (dump_.IsOn()) {
    for (const SearchRecord* record : popped_records_) dump_.Write(*record, location_id, true);
    for (size_t i = 0; i < heap_.size(); ++i) dump_.Write(heap_[i], location_id, false);
  }
  popped_records_.clear();
  heap_.Reset();
  scanned_.Clear();
  if (!keeps_records_) pool_.Recycle();
}

}  // namespace kovu::astar
