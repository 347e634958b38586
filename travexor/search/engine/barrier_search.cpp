/*
 * Spreads a small search from one barrier after another and opens the roads it reaches, so that
 * later stages may use them whatever their level. BarrierSearch prepares the forward star, then a
 * single BarrierStage seeds the junctions next to a barrier, pops records from the frontier, marks
 * them and scans on. The results are the edge sets and junction levels in the run, which have to
 * be complete before the destinations are indexed.
 */
#include "travexor/search/engine/barrier_search.h"

#include "travexor/search/engine/forward_star_state.h"
#include "travexor/search/engine/frontier.h"

namespace kovu::astar {
namespace {

constexpr int32_t BarrierSearchMaxDepth = 15;

int32_t DepthOf(const SearchRecord& record) { return record.previous ? DepthOf(*record.previous) + 1 : 1; }

class BarrierStage {
 public:
  explicit BarrierStage(SearchRun& run)
      : run_(run),
        frontier_(run, CostEvaluator(run.network, true), stats_, {RecordDump::Stage::kBarriers}),
        zero_(run.width) {}

  const ForwardStarStats& query_stats() const { return stats_.FStarStats; }

  void SearchFromBarrier(const SearchLocation& barrier) {
    SeedBarrierSearch(barrier);
    for (int32_t popped = 1; SearchRecord* record = frontier_.Pop(); ++popped) {
      Mark(*record);
      // The test follows Mark, so with a count of 100 the hundredth record is still opened. A
      // count below 1 matches no popped number and leaves the limit to the depth.
      if (popped == run_.settings.BarrierMinScannedEdgeCount) break;
      // A record stopped here has been marked all the same. The fifteenth edge of a chain is thus
      // opened, but the chain does not go on to a sixteenth.
      if (frontier_.IsClosed(record->to_junction) || DepthOf(*record) == BarrierSearchMaxDepth) continue;
      ScanBarrierJunction(record, record->to_junction);
    }
    frontier_.EndSearch(0);
  }

 private:
  void SeedBarrierSearch(const SearchLocation& barrier) {
    const Graph& graph = run_.network.graph;
    if (barrier.IsJunction()) {
      for (const Arc arc : graph.ArcsFrom(run_.network.JunctionOf(barrier))) SeedBarrierJunction(graph.head[arc]);
      return;
    }
    // Only searches that see every road meet a barrier on the lowest level.
    const Arc arc = run_.network.ArcOf(barrier, EdgeDirection::kAlong);
    if (run_.GetElementHierLevel(arc) == run_.HierLevelCount) return;
    SeedBarrierJunction(graph.Tail(arc));
    SeedBarrierJunction(graph.head[arc]);
  }

  void SeedBarrierJunction(JunctionIndex junction) {
    // Parallel roads can lead to one neighbour twice; the second time it is closed already and is
    // skipped.
    if (run_.network.star->IsRestricted(Junction(run_.network.graph, junction)) || frontier_.IsClosed(junction)) return;
    OpenJunction(junction, run_.HierLevelCount);
    ScanBarrierJunction(nullptr, junction);
  }

  void ScanBarrierJunction(SearchRecord* parent, JunctionIndex junction) {
    frontier_.ScanJunction(
        {parent, junction, parent ? parent->end_costs() : zero_.data(), run_.HierLevelCount, run_.HierLevelCount},
        [](const AdjacencyElement& element) {
          return element.to_junction == kNoIndex ? std::nullopt : std::optional(1.0);
        },
        [](const SearchRecord&, bool) {});
    frontier_.Close(junction);
  }

  void Mark(const SearchRecord& record) {
    frontier_.MarkEdgeScanned(record);
    run_.UnscaledEdges.Set(record.arc);
    run_.UnscaledEdges.Set(run_.network.graph.opposite[record.arc]);
    // Only the scanned direction goes in here, whereas UnscaledEdges gets both. The searches from
    // destinations test this set to admit a road below their level.
    run_.BarrierUnscaledEdges.Set(record.arc);
    OpenJunction(record.to_junction, record.HierLevel);
    if (!run_.log.IsOn()) return;
    run_.log.Line("Marking barrier edge: {}  Level {}  junction: EID {}", run_.log.EdgeText(record.arc),
                  record.HierLevel, record.to_junction + 1);
  }

  void OpenJunction(JunctionIndex junction, int32_t level) {
    SearchRun::Raise(run_.BarrierJunctionLevels, junction, level);
    SearchRun::Raise(run_.JunctionLevels, junction, level);
  }

  SearchRun& run_;
  SearchStats stats_;
  Frontier frontier_;
  const Costs zero_;
};

}  // namespace

void BarrierSearch(SearchRun& run) {
  if (run.barriers.empty()) return;
  const Stopwatch::Lap timing(run.statistics.timers.BarrierSearch);
  run.log.Stamped("BarrierSearch");
  ForwardStar& star = *run.network.star;
  // Has to come before the two changes below, since it holds the state to go back to.
  const ForwardStarState restore(star);
  star.ClearRestrictions();
  star.SetUTurnPolicy(UTurnPolicy::kNever);

  BarrierStage stage(run);
  for (const SearchLocation& barrier : run.barriers) stage.SearchFromBarrier(barrier);
  run.statistics.BarrierFStarStats = stage.query_stats();
  run.statistics.DestStats.BarrierUnscaledEdgeCount = run.BarrierUnscaledEdges.count();
}

}  // namespace kovu::astar
