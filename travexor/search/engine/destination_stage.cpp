/*
 * Searches outward from each canonical destination, opposite to the searches from origins, and
 * prepares the places where those may leave the better roads. Seeding resets the state of one
 * search; then Visit takes each popped record, matches origins, scans the junction, marks
 * transitions and lets the ascent climb. A transition either opens its chain of edges in the run
 * or becomes an entry with the remaining cost. A search that stops at the top level or with the
 * origins covered still unrolls its queue, so that ways left unfinished get their boundaries.
 */
#include "travexor/search/engine/destination_stage.h"

#include <cmath>

namespace kovu::astar {
namespace {

constexpr int32_t kEdgesPerExtentTest = 256;
constexpr double kExtentMargin = 0.3;

/// A transition off a road of this level or a better one always keeps its chain.
constexpr int32_t kLowestChainedLevel = 2;

/// A transition inside a turn could not know whether the other search has begun that turn.
SearchRecord& OutsideTurn(SearchRecord& record) { return record.IsInsideTurn() ? *record.AnchorRecord() : record; }

}  // namespace

// `keeps_chains_` stays off in an input-invariant run, where edges opened for one destination
// would be open to the others as well. When paths are wanted there, the frontier keeps its records
// instead.
DestinationStage::DestinationStage(SearchRun& run, DestinationSet& destinations)
    : run_(run),
      destinations_(destinations),
      stats_(run.statistics.DestStats),
      keeps_chains_((run.request.KeepPairPaths || run.IsTimeDependent) && !run.InputInvariantSearch),
      frontier_(run, CostEvaluator(run.network, !run.request.TravelFromOrigins), stats_,
                {.stage = RecordDump::Stage::kDestinations,
                 .cache_adjacencies = destinations.size() > 1,
                 .keeps_records = run.InputInvariantSearch && run.request.KeepPairPaths}),
      ascent_(run) {
  if (run.CanonicalOrigins) found_origins_.emplace(run, destinations.size());
  if (!run.origins.empty()) origins_extent_ = {run.origins.front().X, run.origins.front().Y};
  for (const SearchLocation& origin : run.origins) {
    origins_extent_.Add(origin.X, origin.Y);
    max_origin_cutoff_ = std::max(max_origin_cutoff_, origin.Cutoff.value);
  }
}

void DestinationStage::SearchFromDestinations() {
  const Stopwatch::Lap timing(run_.statistics.timers.SearchFromDestinations);
  run_.log.Stamped("SearchFromDestinations");
  for (index_ = 0; index_ < run_.destinations.size(); ++index_) {
    run_.ShowMessage(run_.request.destination_messages, index_);
    // `index_` runs over all destinations for the messages and the progressor, but only canonical
    // ones are searched. With 5 destinations merged into 3, the last two rounds just report.
    if (index_ < destinations_.size()) {
      SeedDestinationSearch();
      SearchFromDestination();
      destinations_[index_].exit_level = ascent_.level();
      stats_.MinDestSearchHierLevel = std::min(stats_.MinDestSearchHierLevel, ascent_.level());
      frontier_.EndSearch(destinations_[index_].LocationID);
    }
    run_.StepProgressor();
  }
  stats_.DestEdgePoolMemUsageInMB = destinations_.entries().MemoryInMegabytes();
  stats_.UnscaledEdgeCount = run_.UnscaledEdges.count();
}

void DestinationStage::SeedDestinationSearch() {
  const CanonicalDestination& destination = destinations_[index_];
  // The other inputs' cutoffs would decide where this search climbs.
  cutoff_ = run_.InputInvariantSearch ? kNoCost : std::min(destination.Cutoff.value, max_origin_cutoff_);
  ascent_ = LevelAscent(run_);
  search_extent_ = {destination.X, destination.Y};
  edges_since_extent_test_ = 0;
  if (found_origins_) found_origins_->BeginRow(index_);

  if (destination.IsJunction()) {
    const JunctionIndex junction = run_.network.JunctionOf(destination);
    Costs costs(run_.width);
    // The frontier is left empty, so the search ends at once with an exhausted cost of 0.
    if (!frontier_.evaluator().PassJunction(junction, costs.data())) return;
    if (found_origins_) found_origins_->MatchJunctionOrigin(junction, costs.data(), nullptr);
    ScanDestinationJunction(nullptr, junction, costs.data());
    frontier_.Close(junction);
    return;
  }
  for (const EdgeDirection side : kSides) {
    const SearchRecord* seed =
        destination.Allows(side) ? frontier_.SeedEdge(destination, side, ascent_.level()) : nullptr;
    if (seed && seed->HasJunction() && !run_.InputInvariantSearch) Unscale(*seed);
  }
}

void DestinationStage::SearchFromDestination() {
  CanonicalDestination& destination = destinations_[index_];
  run_.log.Line("SearchFromDestination for destination {}", static_cast<int32_t>(destination.LocationID));
  double last_cost = 0;
  while (SearchRecord* record = frontier_.Pop()) {
    ++stats_.LoopCount;
    // Comes before the junction test because a record that ends inside an edge has no junction,
    // and is queued by a scan only for an origin on that edge.
    if (FoundOrigins* origins = OriginsInSight()) origins->MatchEdgeOrigin(*record);
    if (!record->HasJunction()) continue;
    last_cost = record->Cost();
    switch (Visit(*record)) {
      case Progress::kGoOn:
        continue;
      case Progress::kFoundAllOrigins:
        return found_origins_->SettleBefore(kNoCost);
      case Progress::kReachedTop:
        ++stats_.FullAscentCount;
        return Unroll(ascent_.level());
      case Progress::kCoveredOrigins:
        run_.log.Line("  Origins extent covered");
        ++stats_.CoverExtentCount;
        // One less than the current level, so that records of that level become boundaries too: on
        // level 3, Unroll(2) takes in a record of level 3.
        return Unroll(ascent_.level() - 1);
    }
  }
  destination.exhausted_cost = last_cost;
  run_.log.Line("  **********HEAP EXHAUSTED **********  (exhausted cost {:f})", last_cost);
  ++stats_.ExhaustedSearchCount;
  if (FoundOrigins* origins = OriginsInSight()) origins->SettleBefore(kNoCost);
}

DestinationStage::Progress DestinationStage::Visit(SearchRecord& record) {
  if (ascent_.CountEdge(record)) {
    ++stats_.ScannedEdgeCount;
    ++edges_since_extent_test_;
  }
  // An origin just beyond the destination is only met by coming round to its edge again.
  if (record.has_previous || !found_origins_) frontier_.MarkEdgeScanned(record);
  if (run_.InputInvariantSearch) MarkInvariantTransitions(record);
  if (frontier_.IsClosed(record.to_junction)) {
    ++stats_.IsScannedJunctionCount;
    return Progress::kGoOn;
  }
  // The queue goes by ordering cost, so a record popped later may have less impedance. Going
  // beyond the cutoff therefore ends this branch and not the search.
  if (record.EndImpedance() > cutoff_) {
    ++stats_.ExceedCutoffCount;
    return Progress::kGoOn;
  }

  FoundOrigins* origins = OriginsInSight();
  if (origins) origins->MatchJunctionOrigin(record.to_junction, record.end_costs(), &record);
  const bool has_way_on = ScanDestinationJunction(&record, record.to_junction, record.end_costs());
  if (origins && origins->AreAllFoundBefore(record.Cost())) return Progress::kFoundAllOrigins;

  // Comes before the climb, because it counts the transition for the ascent and compares the
  // record with the level as it was so far.
  const bool is_transition = MarkTransitions(record, has_way_on);
  if (ascent_.TryAscend(record) && origins) origins->SettleBefore(record.Cost());
  if (ascent_.IsOnTopLevel()) return Progress::kReachedTop;
  // The extent of the origins would let the other inputs decide where this search stops, which an
  // input-invariant run must not allow.
  const bool covered = !run_.InputInvariantSearch && CoversOrigins(record, is_transition, has_way_on);
  return covered ? Progress::kCoveredOrigins : Progress::kGoOn;
}

// Tells whether an admitted element leads to another junction. One that ends inside an edge at an
// origin does not count, so its junction is still a dead end to the caller.
bool DestinationStage::ScanDestinationJunction(SearchRecord* arrival, JunctionIndex junction, const double* costs) {
  const int32_t level = ascent_.level();
  const FoundOrigins* origins = OriginsInSight();
  bool has_way_on = false;
  frontier_.ScanJunction(
      {arrival, junction, costs, std::max(level, run_.BarrierJunctionLevels[junction]), level},
      [&](const AdjacencyElement& element) -> std::optional<double> {
        // On level 2 a road of level 3 is passed over, unless the barrier search opened this very
        // arc.
        if (element.HierLevel > level && !run_.BarrierUnscaledEdges.Test(element.arc)) return std::nullopt;
        if (element.to_junction == kNoIndex && !(origins && origins->HasOriginOn(element.arc))) return std::nullopt;
        has_way_on |= element.to_junction != kNoIndex;
        return 1;
      },
      [](const SearchRecord&, bool) {});
  return has_way_on;
}

void DestinationStage::MarkInvariantTransitions(SearchRecord& record) {
  SearchRecord* anchor = record.AnchorRecord();
  if (!anchor) return;
  if (record.CreationLevel > ascent_.level()) RecordBoundary(*anchor, "Boundary", stats_.HierBoundaryCount);

  const double radius = run_.HierMinCosts[run_.HierLevelCount];
  if (radius <= 0 || record.IsInsideTurn() || record.transitions > 0) return;
  // A transition is due where the way from the anchor crosses a multiple of the radius. With a
  // radius of 5, ends at 9 and 11 give 1 and 2, so there is one; 11 and 14 both give 2, so there
  // is none.
  if (std::floor(record.EndImpedance() / radius) > std::floor(anchor->EndImpedance() / radius)) {
    RecordTransition(record, keeps_chains_);
    run_.log.Transition("Radius", record);
  }
}

bool DestinationStage::MarkTransitions(SearchRecord& record, bool has_way_on) {
  const bool invariant = run_.InputInvariantSearch;
  const SearchRecord* anchor = record.AnchorRecord();
  // The way has stepped from its anchor's road onto a better one, as from level 4 to level 2, and
  // can go on from there.
  const bool is_transition = has_way_on && !record.IsInsideTurn() && anchor && anchor->HierLevel > record.HierLevel;
  if (is_transition) {
    if (record.transitions == 0 && (!invariant || record.EndImpedance() >= run_.HierMinCosts[run_.HierLevelCount])) {
      RecordTransition(record, keeps_chains_ || (!invariant && anchor->HierLevel <= kLowestChainedLevel));
    }
    // Counted even if the record has its transition already, or lies too near to get one in an
    // input-invariant run.
    ascent_.CountTransition(*anchor, record);
    run_.log.Transition(record);
  }
  SearchRecord& boundary = OutsideTurn(record);
  // The smaller level decides. On level 2, a road of level 4 created on level 4 becomes a
  // boundary. One created on level 2, as when a barrier opened it, does not, since min(4, 2) is
  // not above 2.
  if (!invariant && std::min(boundary.HierLevel, boundary.CreationLevel) > ascent_.level()) {
    RecordBoundary(boundary, "Boundary", stats_.HierBoundaryCount);
  }
  return is_transition;
}

bool DestinationStage::CoversOrigins(const SearchRecord& record, bool is_transition, bool has_way_on) {
  // The extent grows only by records tested here: transitions, roads of level 1 and dead ends.
  // Others get their turn after 256 counted edges without a test, except on the most minor level.
  const bool worth_testing =
      is_transition || record.HierLevel == 1 || (record.HierLevel <= ascent_.level() && !has_way_on) ||
      (record.HierLevel < run_.HierLevelCount && edges_since_extent_test_ >= kEdgesPerExtentTest);
  if (!worth_testing) return false;
  const JunctionPoint point =
      run_.network.graph.junction_point[(record.IsInsideTurn() ? record.AnchorRecord() : &record)->to_junction];
  search_extent_.Add(point.x, point.y);
  ++stats_.AppendExtentCount;
  edges_since_extent_test_ = 0;
  return search_extent_.Covers(origins_extent_, kExtentMargin);
}

void DestinationStage::Unroll(int32_t level) {
  const auto leave = [&](SearchRecord& record) {
    RecordBoundary(record, "Unrolled Boundary", stats_.HierUnrolledBoundaryCount);
  };
  // Nothing is scanned any more, so popping empties the queue. A minor road left in it without a
  // boundary would be lost as a way to the destination.
  while (SearchRecord* record = frontier_.Pop()) {
    if (!record->HasJunction()) continue;
    SearchRecord& boundary = OutsideTurn(*record);
    if (!run_.InputInvariantSearch) {
      if (std::min(boundary.HierLevel, boundary.CreationLevel) > level) leave(boundary);
    } else if (SearchRecord* anchor = record->AnchorRecord()) {
      // Several queued records may share an anchor; RecordBoundary passes over one that has its
      // transition.
      leave(*anchor);
      const bool is_near = anchor->EndImpedance() < run_.HierMinCosts[run_.HierLevelCount];
      if (is_near || anchor->HierLevel > record->HierLevel) leave(boundary);
    }
  }
}

void DestinationStage::RecordBoundary(SearchRecord& record, std::string_view kind, int32_t& counter) {
  if (record.transitions > 0) return;
  RecordTransition(record, keeps_chains_);
  ++counter;
  run_.log.Transition(kind, record);
}

void DestinationStage::RecordTransition(SearchRecord& record, bool keep_chain) {
  // Set first and tested by the callers, so that a record is not recorded twice.
  record.transitions = 1;
  ++stats_.TransitionCount;
  if (!run_.InputInvariantSearch) Unscale(record);
  if (keep_chain) {
    // Stops at a link with a transition of its own, which has already opened its chain or added
    // its entry. No caller asks for a chain in an input-invariant run, so no edge is opened there.
    for (const SearchRecord* link = record.previous; link && link->transitions == 0; link = link->previous)
      Unscale(*link);
  } else if (record.has_previous) {
    AddTransitionEntry(record);  // The first edge of a chain leads to the destination's own entry.
  }
}

void DestinationStage::AddTransitionEntry(const SearchRecord& record) {
  // The other search pays for the junction at the edge's end itself.
  const size_t width = run_.width;
  // With costs of 12 at the record's start, 2 of them for the junction, the entry holds 10.
  // Leaving the 2 in would charge the junction twice.
  Costs junction(width);
  frontier_.evaluator().EvaluateJunctionCosts(record.previous->to_junction, junction.data());
  Costs remaining(record.start_costs(width), record.start_costs(width) + width);
  SubtractCosts(remaining.data(), junction.data(), width);
  // The entry gets a pointer only in input-invariant runs, whose frontier then keeps its records.
  // In other runs that want paths `keeps_chains_` is set, and no entry is made.
  destinations_.entries().AddTransition(record.arc, index_, remaining.data(),
                                        run_.request.KeepPairPaths ? &record : nullptr);
  // Without this the destination could be settled while a record might still improve it through
  // the new entry. In runs that unscale the arc this has been done by now, so the bounds come down
  // from level 1.
  destinations_.LowerApproachBounds(index_, record.arc, remaining[kOrder]);
}

void DestinationStage::Unscale(const SearchRecord& record) {
  run_.UnscaledEdges.Set(record.arc);
  SearchRun::Raise(run_.JunctionLevels, record.to_junction, record.HierLevel);
}

}  // namespace kovu::astar
