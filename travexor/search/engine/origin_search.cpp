/*
 * Runs a best-first search from one origin at a time and leaves costs in arrivals_ and, where
 * pairs are kept, paths in paths_. A search begins the arrivals, seeds the queue, visits records
 * in turn until all destinations are settled or the queue is empty, and then gathers the results.
 * Smaller level numbers are higher levels: as ascent_ climbs, edges with greater numbers are
 * scaled or left out. The state of the running search is shared by these steps and has to be reset
 * for each origin.
 */
#include "travexor/search/engine/origin_search.h"

namespace kovu::astar {
namespace {

// A larger number means fewer calls of SettleBefore, but more records visited after the last
// destination could have been settled.
constexpr int32_t kEdgesPerEndTest = 512;

}  // namespace

// Adjacencies are cached only if a second search can use them again, and not where costs change
// with time. The arrivals take their evaluator from the frontier, so frontier_ must stay declared
// before arrivals_.
OriginSearch::OriginSearch(SearchRun& run, const DestinationSet& destinations, const FoundOrigins* found_origins,
                           PairTable* pairs)
    : run_(run),
      found_origins_(found_origins),
      pairs_(pairs),
      stats_(run.statistics.OriginStats),
      frontier_(run, run.OriginEvaluator(), stats_,
                {.stage = RecordDump::Stage::kOrigins,
                 .cache_adjacencies = !run.IsTimeDependent && run.origins.size() >= 2,
                 .needs_chains = pairs || !run.network.ExactSearch()}),
      arrivals_(run, destinations, frontier_.evaluator()),
      paths_(destinations.size()),
      ascent_(run) {}

void OriginSearch::FullOriginSearch(const SearchLocation& origin, size_t origin_index, const Limits& limits) {
  const auto id = static_cast<int32_t>(origin.LocationID);
  run_.log.Line("");
  run_.log.Stamped("FullOriginSearch for origin {}", id);
  cutoff_ = limits.cutoff;
  // Begin comes before the early return, so that the costs are also started anew for an origin
  // without targets. paths_ is left alone on that return, which is why a path counts only where
  // there are costs.
  arrivals_.Begin(limits.cutoff, limits.target_count, limits.bound);
  if (limits.target_count <= 0) return run_.log.Stamped("No target destinations for origin {}", id);

  const Stopwatch::Lap timing(run_.statistics.timers.FullOriginSearch);
  ++stats_.FullOriginSearchCount;
  if (found_origins_) arrivals_.Preload(*found_origins_, origin_index);
  SeedOriginSearch(origin);
  if (!arrivals_.AreAllSettled()) SearchFromOrigin(origin);
  arrivals_.End();
  // KeepPaths and HighlightPaths follow pointers from record to record, so both must run before
  // the frontier ends the search.
  if (pairs_) KeepPaths();
  if (frontier_.IsDumped()) HighlightPaths();
  frontier_.EndSearch(origin.LocationID);
}

void OriginSearch::SeedOriginSearch(const SearchLocation& origin) {
  ascent_ = LevelAscent(run_);
  edges_since_test_ = 0;
  // A search can end with records still queued, which were counted in but never counted out.
  // Without this reset they would keep a level open in the next search.
  open_counts_ = {};
  lowest_open_level_ = ascent_.level();
  dearest_seed_ = origin.AddedCost.value;
  if (origin.IsJunction()) {
    const JunctionIndex junction = run_.network.JunctionOf(origin);
    Costs costs(run_.width);
    // If the evaluator refuses the junction, nothing is queued from this origin.
    if (!frontier_.evaluator().PassJunction(junction, costs.data())) return;
    AddImpedance(costs.data(), origin.AddedCost.value);
    dearest_seed_ = costs[kOrder];
    // No record leads to the origin's own junction, so its destinations are matched here with null
    // for the arrival.
    arrivals_.MatchJunctionDest(junction, costs.data(), nullptr);
    ScanJunction(nullptr, junction, costs.data());
    // Once the junction is closed, Visit drops a record that finds its way back to it.
    return frontier_.Close(junction);
  }
  for (const EdgeDirection side : kSides) {
    const SearchRecord* seed = origin.Allows(side) ? frontier_.SeedEdge(origin, side, ascent_.level()) : nullptr;
    if (!seed) continue;
    NoteQueued(*seed, true);
    // An edge may give two seeds of different cost. With seeds at 3 and 7, the first level is
    // entered at 7.
    dearest_seed_ = std::max(dearest_seed_, seed->Cost());
  }
}

void OriginSearch::SearchFromOrigin(const SearchLocation& origin) {
  const Stopwatch::Lap timing(run_.statistics.timers.SearchFromOrigin);
  arrivals_.EnterLevel(ascent_.level(), dearest_seed_);
  for (bool over = false; !over;) {
    SearchRecord* record = frontier_.Pop();
    // An empty queue is a normal end: what could be reached within the limits has been visited.
    if (!record) {
      run_.log.Line("  ********** HEAP EXHAUSTED **********");
      break;
    }
    over = Visit(*record);
    // The release must follow the visit, which reads the record to its end.
    frontier_.Release(*record);
  }
  run_.log.Line("{} completed for origin {}", run_.network.ExactSearch() ? "ExactSearchFromOrigin" : "SearchFromOrigin",
                static_cast<int32_t>(origin.LocationID));
}

// Answers true only through the end test after a full scan. A record that is dropped on the way
// answers false, so the loop goes on to the next one.
bool OriginSearch::Visit(SearchRecord& record) {
  ++stats_.LoopCount;
  if (ascent_.CountEdge(record)) {
    ++stats_.ScannedEdgeCount;
    ++edges_since_test_;
  }
  // A destination just behind the origin is only met by coming round to its edge again.
  if (record.has_previous) frontier_.MarkEdgeScanned(record);
  // Destinations on the edge are matched before any return, since they may lie nearer than its
  // end. With a cutoff of 10 and an edge that runs from 8 to 12, one at a quarter of the way costs
  // 9 and counts, though the end is beyond the cutoff.
  arrivals_.MatchEdgeDest(record);
  // Counted out before the returns below, so that each record taken from the queue balances the
  // count made when it was queued.
  CountOpen(record, -1);

  if (!record.HasJunction()) return false;
  if (frontier_.IsClosed(record.to_junction)) {
    ++stats_.IsScannedJunctionCount;
    return false;
  }
  // Beyond the cutoff a steered search may still meet the way of least ordering cost that a destination ends, until
  // no way within the cutoff can cost as much.
  const bool beyond_cutoff =
      arrivals_.IsSteered() ? record.Cost() > arrivals_.OrderingCostOf(cutoff_) : record.EndImpedance() > cutoff_;
  if (record.Cost() > arrivals_.bound() || beyond_cutoff) {
    ++stats_.ExceedCutoffCount;
    return false;
  }
  arrivals_.MatchJunctionDest(record.to_junction, record.end_costs(), &record);
  // The climb comes before the scan, because the scan picks its edges by the level that the climb
  // leaves.
  if (run_.HierLevelCount > 1) Climb(record);
  ScanJunction(&record, record.to_junction, record.end_costs());
  return TestForEnd(record.Cost());
}

void OriginSearch::Climb(SearchRecord& record) {
  if (!ascent_.IsOnTopLevel() && record.previous && record.HierLevel < record.previous->HierLevel) {
    ++record.transitions;
    ascent_.CountTransition(*record.previous, record);
    run_.log.Transition(record);
  }
  if (ascent_.TryAscend(record)) arrivals_.EnterLevel(ascent_.level(), record.Cost());
  if (!run_.InputInvariantSearch) return;
  while (lowest_open_level_ > ascent_.level() && open_counts_[lowest_open_level_] == 0) --lowest_open_level_;
  // The lowest open level sinks past empty levels but not beyond the ascent. From 3, with the
  // ascent on 1 and one record queued on level 2, it stops at 2; when that record is taken out, it
  // can reach 1.
  arrivals_.SetLowestOpenLevel(lowest_open_level_, record.Cost());
}

void OriginSearch::ScanJunction(SearchRecord* arrival, JunctionIndex junction, const double* costs) {
  const int32_t level = ascent_.level();
  frontier_.ScanJunction(
      {arrival, junction, costs, std::max(level, run_.JunctionLevels[junction]), level},
      [&](const AdjacencyElement& element) -> std::optional<double> {
        if (element.HierLevel <= level || run_.UnscaledEdges.Test(element.arc)) return 1;
        // With three levels and the ascent on 1, an edge of level 2 takes the factor
        // HierLevelScales[2] and one of level 3 is left out. Edges marked as unscaled have passed
        // the test above with a factor of 1, whatever their level.
        if (element.HierLevel < run_.HierLevelCount) return run_.HierLevelScales[element.HierLevel];
        ++stats_.HeapExcludeCountByHierLevels[arrival->HierLevel];
        return std::nullopt;
      },
      [&](const SearchRecord& record, bool is_new) { NoteQueued(record, is_new); });
}

void OriginSearch::NoteQueued(const SearchRecord& record, bool is_new) {
  // A record that was already queued is not counted again, as it will be counted out just once.
  if (is_new) CountOpen(record, 1);
  if (run_.IsTimeDependent) arrivals_.NoteQueued(record);
}

// Every record counts, with or without a destination on it, so that the bounds do not depend on the other inputs.
void OriginSearch::CountOpen(const SearchRecord& record, int32_t change) {
  // The same test applies to counting in and counting out, so records on unscaled edges leave the
  // balance untouched.
  if (run_.InputInvariantSearch && !run_.UnscaledEdges.Test(record.arc)) open_counts_[record.HierLevel] += change;
}

bool OriginSearch::TestForEnd(double cost) {
  // Until the search is as high as those from the destinations went, it is unlikely to have met them all.
  const bool may_be_done = run_.InputInvariantSearch ||
                           ascent_.level() <= run_.statistics.DestStats.MinDestSearchHierLevel ||
                           arrivals_.HasFoundEnough();
  const bool is_due = run_.InputInvariantSearch && cost > arrivals_.largest_open_bound();
  // An input-invariant run settles as soon as the cost passes the largest open bound, however few
  // edges were counted. Otherwise the test waits for 512 edges: at 511 nothing is settled yet.
  if (is_due || (may_be_done && edges_since_test_ >= kEdgesPerEndTest)) {
    arrivals_.SettleBefore(cost);
    edges_since_test_ = 0;
  }
  return arrivals_.AreAllSettled();
}

void OriginSearch::KeepPaths() {
  for (uint32_t index = 0; index < paths_.size(); ++index) {
    const Arrivals::Arrival& arrival = arrivals_[index];
    // Destinations without costs get null, which also clears the path that an earlier search left
    // there.
    paths_[index] = costs().IsReached(index) ? pairs_->ChainOf(arrival.found_record, arrival.meeting_record) : nullptr;
  }
}

// In the dump, the records of the paths that were found have negative numbers.
void OriginSearch::HighlightPaths() {
  for (uint32_t index = 0; index < paths_.size(); ++index) {
    const SearchRecord* record = arrivals_[index].found_record;
    // Paths share their beginnings, and stopping at a negative number keeps a shared record from
    // being turned back. For 7-4-1 and then 9-4-1, the first walk negates all three and the second
    // only 9.
    for (; record && record->dump_id > 0; record = record->previous) record->dump_id = -record->dump_id;
  }
}

}  // namespace kovu::astar
