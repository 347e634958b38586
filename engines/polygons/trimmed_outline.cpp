// Detailed polygons: the reached cells grow by the trim in a wavefront that competes with one from the network that
// the search did not reach, so that a polygon stops where unreached streets are nearer.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <unordered_map>

#include "engines/polygons/cell_polygon_builder.h"
#include "engines/polygons/neighbour_ring.h"
#include "engines/polygons/quad_heap.h"
#include "platform/geometry/topology.h"

namespace kovu {
namespace {

// In cells. The reached side's steps are a little shorter, so that it wins every tie.
constexpr double kReachedStraight = 0.99999, kReachedDiagonal = 1.4142;
constexpr double kBlockingStraight = 1.0, kBlockingDiagonal = 1.41421;
constexpr double kSameDistance = 2.2737367544323206e-13;  // 2^-42

using FrontHeap = PairHeap<NeighbourRing*>;
/// The fronts queued at each distance, by side and the distance times 10000: fronts of one side that arrive at one
/// distance are one front. The two sides' keys do meet (five diagonal steps are 7.0710 cells on the reached side and
/// 7.07105 on the other), and a front of one side must never take in the other's cells.
using FrontsByDistance = std::unordered_map<uint64_t, NeighbourRing*>;

uint64_t FrontKey(bool reached, double distance) {
  return (uint64_t{reached} << 32) | static_cast<uint32_t>(distance * 10000);
}

void Inflate(Envelope& envelope, double by) {
  if (envelope.IsEmpty()) return;
  envelope.xmin -= by, envelope.xmax += by;
  envelope.ymin -= by, envelope.ymax += by;
}

/// Adds to `into` the cells one step from `cells` by the offsets that are not occupied.
void MergeIntoFront(const std::vector<int64_t>& cells, const NeighbourOffsets& offsets, const CellSet& occupied,
                    NeighbourRing& into) {
  NeighbourRing arrivals;
  CollectNeighboursOfList(arrivals, cells, into.reached, into.diagonal, occupied, offsets);
  into.cells = SortedUnion(arrivals.cells, into.cells);
}

/// Queues the front that `from`, popped at `distance`, reaches by one step of `step`, or merges it into the front
/// already queued at that distance. The fronts are kept in `fronts`.
void AddFront(FrontHeap& heap, FrontsByDistance& by_distance, std::vector<std::unique_ptr<NeighbourRing>>& fronts,
              double distance, const NeighbourRing& from, const NeighbourOffsets& offsets, double step, bool diagonal,
              const CellSet& occupied) {
  const double next = distance + step;
  const uint64_t key = FrontKey(from.reached, next);
  const auto queued = by_distance.find(key);
  if (queued != by_distance.end()) return MergeIntoFront(from.cells, offsets, occupied, *queued->second);
  fronts.push_back(std::make_unique<NeighbourRing>());
  CollectNeighboursOfList(*fronts.back(), from.cells, from.reached, diagonal, occupied, offsets);
  by_distance.emplace(key, fronts.back().get());
  heap.Push({next, fronts.back().get()});
}

/// The reached cells growing by the trim in a wavefront that competes with one from the blocking cells: a cell goes
/// to the side whose front arrives first, and the reached side's cells are the cells it won.
class TrimFronts {
 public:
  TrimFronts(const CellSet& reached, const CellSet& blocking, int64_t w, uint32_t trim_cells)
      : straight_{-1, 1, w, -w},
        diagonal_{w - 1, -w - 1, w + 1, 1 - w},
        occupied_(reached),
        won_(reached),
        heap_({-1, nullptr}, 512),
        limit_(trim_cells) {
    occupied_.UnionWith(blocking);
  }

  /// The first fronts are the rings round either side's cells.
  void SeedRings(const CellSet& reached, const CellSet& blocking) {
    Seed(reached, true, false, kReachedStraight);
    Seed(blocking, false, false, kBlockingStraight);
    if (kReachedDiagonal <= limit_ + kSameDistance) Seed(reached, true, true, kReachedDiagonal);
    if (kBlockingDiagonal <= limit_ + kSameDistance) Seed(blocking, false, true, kBlockingDiagonal);
  }

  /// Pops the fronts nearest first until none is left; false when `keep_going` answers false.
  template <class Poll>
  bool Spread(Poll keep_going) {
    while (!heap_.Empty()) {
      if (!keep_going()) return false;
      const auto [distance, front] = heap_.Pop();
      by_distance_.erase(FrontKey(front->reached, distance));
      // Cells that a nearer front took meanwhile are no longer this front's.
      std::vector<int64_t> taken;
      for (int64_t cell : front->cells) {
        if (occupied_.Contains(cell)) taken.push_back(cell);
      }
      SortedDifference(front->cells, taken);
      if (front->cells.empty()) continue;
      for (int64_t cell : front->cells) {
        occupied_.Add(cell);
        if (front->reached) won_.Add(cell);
      }
      Grow(distance, *front);
    }
    return true;
  }

  const CellSet& Won() const { return won_; }

 private:
  void Seed(const CellSet& cells, bool reached_side, bool diagonal_step, double distance) {
    fronts_.push_back(std::make_unique<NeighbourRing>());
    CollectNeighbours(*fronts_.back(), cells, reached_side, diagonal_step, occupied_,
                      diagonal_step ? diagonal_ : straight_);
    by_distance_.emplace(FrontKey(reached_side, distance), fronts_.back().get());
    heap_.Push({distance, fronts_.back().get()});
  }

  void Grow(double distance, const NeighbourRing& from) {
    const double straight_step = from.reached ? kReachedStraight : kBlockingStraight;
    const double diagonal_step = from.reached ? kReachedDiagonal : kBlockingDiagonal;
    if (distance + straight_step <= limit_ + kSameDistance) {
      AddFront(heap_, by_distance_, fronts_, distance, from, straight_, straight_step, false, occupied_);
    }
    if (distance + diagonal_step <= limit_ + kSameDistance) {
      AddFront(heap_, by_distance_, fronts_, distance, from, diagonal_, diagonal_step, true, occupied_);
    }
  }

  const NeighbourOffsets straight_;
  const NeighbourOffsets diagonal_;
  CellSet occupied_;
  CellSet won_;
  std::vector<std::unique_ptr<NeighbourRing>> fronts_;
  FrontsByDistance by_distance_;
  FrontHeap heap_;
  const double limit_;
};

}  // namespace

void CellPolygonBuilder::MarkReachedAndBlockingCells(const std::vector<ServiceAreaLineRecord>& records,
                                                     const std::vector<size_t>& chosen, const CellWindow& window,
                                                     CellSet& reached, CellSet& blocking, double& reached_cost) {
  reached_cost = -1;
  // Network near reached cells blocks; near means within a coarse cell of twice the trim.
  const int64_t coarse = std::max<int64_t>(2 * trimCells_, 1);
  const int64_t columns = (window.Width() + coarse - 1) / coarse, rows = (window.Height() + coarse - 1) / coarse;
  CellSet near;
  near.SetPaged(columns * rows >= 0x4000000);
  near.Reset(columns * rows);
  for (size_t r : chosen) {
    const ServiceAreaLineRecord& record = records[r];
    reached_cost = std::max(reached_cost, record.to_cost);
    Cells().PartCells(record, window, part_cells_);
    for (int64_t cell : part_cells_) {
      reached.Add(cell);
      const int64_t column = window.ColumnIn(cell) / coarse, row = window.RowIn(cell) / coarse;
      for (int64_t dr = -1; dr <= 1; ++dr) {
        for (int64_t dc = -1; dc <= 1; ++dc) {
          if (column + dc >= 0 && column + dc < columns && row + dr >= 0 && row + dr < rows) {
            near.Add((row + dr) * columns + column + dc);
          }
        }
      }
    }
  }
  CellSet network;
  SizeSet(network, window);
  Cells().NetworkCells(window, network);
  CellSetIterator walk;
  walk.Start(network, -1);
  for (int64_t cell = walk.Next(); cell >= 0; cell = walk.Next()) {
    if (near.Contains(window.RowIn(cell) / coarse * columns + window.ColumnIn(cell) / coarse)) blocking.Add(cell);
  }
  blocking.Subtract(reached);
}

Ref<Geometry> CellPolygonBuilder::TraceTrimmedOutline(const CellSet& reached, const CellSet& blocking,
                                                      const CellWindow& window) {
  TrimFronts fronts(reached, blocking, window.Width(), trimCells_);
  if (trimCells_ > 0) fronts.SeedRings(reached, blocking);
  if (!fronts.Spread([this] { return KeepGoing(); })) return nullptr;
  return PolygonOfEveryRing(fronts.Won(), window);
}

Ref<Geometry> CellPolygonBuilder::PolygonOfEveryRing(const CellSet& won, const CellWindow& window) {
  // Every ring of the polygon cells, outer rings and holes alike: each starts at a cell whose north side no trace
  // has walked yet.
  const int64_t w = window.Width();
  Ref<Geometry> polygon = NewEmptyPolygon();
  std::unordered_set<int64_t> tops_walked;
  std::vector<Vertex> points;
  CellSetIterator walk;
  walk.Start(won, -1);
  for (int64_t cell = walk.Next(); cell >= 0; cell = walk.Next()) {
    if (won.Contains(cell + w) || tops_walked.contains(cell)) continue;
    tracer_.TraceRing(won, window, cell, {.points = true, .sides = true});
    for (const auto& [side, ring_cell] : tracer_.Sides()) {
      if (side == Side::kNorth) tops_walked.insert(ring_cell);
    }
    // An outer ring holds reached streets and keeps its area however small; a hole may close up.
    RingToPolygon(tracer_.Points(), RingSimplification::kNone, &points, OuterRingArea::kKept);
    if (points.size() > 2) polygon->AddPart(points);
  }
  if (polygon->IsEmpty()) return nullptr;
  Ref<Geometry> simple = Simplified(*polygon);
  return simple->IsEmpty() ? nullptr : simple;
}

CellWindow CellPolygonBuilder::DetailedWindow(const std::vector<ServiceAreaLineRecord>& records,
                                              const std::vector<size_t>& chosen) const {
  // All the cells of the reached streets, wherever their shapes run, and the unreached network that can stop the
  // trim: the blocking side's wavefront reaches a cell that the reached side would take from up to twice the trim
  // away.
  Envelope extent;
  for (size_t i : chosen) extent.Add(Cells().PartExtent(records[i]));
  if (trim_ > 0) Inflate(extent, 5 * trim_ + 2 * trim_ / std::max<uint32_t>(trimCells_, 1));
  return WindowAround(extent, 0);
}

void CellPolygonBuilder::GenerateMergedDetailed(std::vector<ServiceAreaLineRecord>& records, bool rings,
                                                FacilityPolygonResults& results) {
  if (records.empty() || results.empty() || !drawable_) return;
  FacilityPolygonResult& result = results.begin()->second;
  PrepareRecords(records, RecordUse::kMerged, result.breaks);
  if (records.empty()) return;
  result.breaks = BreaksAboveMinimumCost(records, result.breaks);
  std::vector<size_t> all(records.size());
  std::iota(all.begin(), all.end(), size_t{0});
  const CellWindow window = DetailedWindow(records, all);
  result.facility = -1;
  for (const double break_value : result.breaks) {
    std::vector<size_t> chosen;
    for (size_t i = 0; i < records.size(); ++i) {
      if (records[i].to_cost <= break_value) chosen.push_back(i);
    }
    CellSet reached, blocking;
    SizeSet(reached, window);
    SizeSet(blocking, window);
    double value = -1;
    MarkReachedAndBlockingCells(records, chosen, window, reached, blocking, value);
    result.polygon_breaks.push_back(value);
    result.polygons.push_back(TraceTrimmedOutline(reached, blocking, window));
    if (!KeepGoing()) return results.clear();
    if (value != break_value) break;
  }
  ToMap(result);
  if (rings) SplitPolygonsAtBreaks(result, SliverWidth());
  SubtractPolygonBarriers(result);
}

}  // namespace kovu
