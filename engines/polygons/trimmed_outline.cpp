// Detailed polygons: the reached cells grow by the trim in a wavefront that competes with one from the network that
// the search did not reach, so that a polygon stops where unreached streets are nearer.

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "engines/polygons/cell_polygon_builder.h"
#include "engines/polygons/quad_heap.h"
#include "platform/geometry/topology.h"

namespace kovu {
namespace {

// In cells. The reached side's steps are a little shorter, so that it wins every tie.
constexpr double kReachedStraight = 0.99999, kReachedDiagonal = 1.4142;
constexpr double kBlockingStraight = 1.0, kBlockingDiagonal = 1.41421;
constexpr double kSameDistance = 2.2737367544323206e-13;  // 2^-42

/// A front of a wavefront: the ring of cells that one side reaches at one distance by one kind of step.
struct NeighbourRing {
  std::vector<int64_t> cells;  ///< Sorted, distinct.
  bool reached = false;
  bool diagonal = false;
};
struct QueuedFront {
  double distance;
  NeighbourRing* front;
};
struct NearerFront {
  bool operator()(const QueuedFront& a, const QueuedFront& b) const { return a.distance < b.distance; }
};
using PairHeap = QuadHeap<QueuedFront, NearerFront>;

void Inflate(Envelope& envelope, double by) {
  if (envelope.IsEmpty()) return;
  envelope.xmin -= by, envelope.xmax += by;
  envelope.ymin -= by, envelope.ymax += by;
}

std::vector<int64_t> SortedUnion(const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
  std::vector<int64_t> out;
  out.reserve(a.size() + b.size());
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

/// The cells next to `cells` by the offsets that are not occupied, sorted and distinct.
std::vector<int64_t> CollectNeighboursOfList(const std::vector<int64_t>& cells, const int64_t (&offsets)[4],
                                             const CellSet& occupied) {
  std::vector<int64_t> lists[4];
  for (int k = 0; k < 4; ++k) {
    for (int64_t cell : cells) {
      const int64_t n = cell + offsets[k];
      if (n >= 0 && n < occupied.Size() && !occupied.Contains(n)) lists[k].push_back(n);
    }
    std::sort(lists[k].begin(), lists[k].end());
  }
  return SortedUnion(SortedUnion(lists[0], lists[1]), SortedUnion(lists[2], lists[3]));
}

}  // namespace

void CellPolygonBuilder::MarkReachedAndBlockingCells(const std::vector<ServiceAreaLineRecord>& records,
                                                     const std::vector<size_t>& chosen, const CellWindow& window,
                                                     CellSet& reached, CellSet& blocking, double& reached_cost) {
  reached_cost = -1;
  // Network near reached cells blocks; near means within a coarse cell of twice the trim.
  const int64_t coarse = std::max<int64_t>(2 * trim_cells_, 1);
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
  const int64_t w = window.Width();
  const int64_t straight[4] = {-1, 1, w, -w};
  const int64_t diagonal[4] = {w - 1, -w - 1, w + 1, 1 - w};
  CellSet occupied(reached), won(reached);
  occupied.UnionWith(blocking);

  std::vector<std::unique_ptr<NeighbourRing>> fronts;
  std::unordered_map<uint32_t, NeighbourRing*> by_distance;
  PairHeap heap({-1, nullptr}, 512);
  const double limit = trim_cells_;
  // Fronts that arrive at one distance are one front.
  auto add_front = [&](const std::vector<int64_t>& from, bool reached_side, bool diagonal_step, double distance) {
    if (distance > limit + kSameDistance) return;
    const uint32_t key = static_cast<uint32_t>(distance * 10000);
    std::vector<int64_t> cells = CollectNeighboursOfList(from, diagonal_step ? diagonal : straight, occupied);
    const auto found = by_distance.find(key);
    if (found != by_distance.end()) {
      found->second->cells = SortedUnion(found->second->cells, cells);
      return;
    }
    fronts.push_back(std::make_unique<NeighbourRing>(NeighbourRing{std::move(cells), reached_side, diagonal_step}));
    by_distance.emplace(key, fronts.back().get());
    heap.Push({distance, fronts.back().get()});
  };
  std::vector<int64_t> reached_cells, blocking_cells;
  CellSetIterator walk;
  walk.Start(reached, -1);
  for (int64_t cell = walk.Next(); cell >= 0; cell = walk.Next()) reached_cells.push_back(cell);
  walk.Start(blocking, -1);
  for (int64_t cell = walk.Next(); cell >= 0; cell = walk.Next()) blocking_cells.push_back(cell);
  if (trim_cells_ > 0) {
    add_front(reached_cells, true, false, kReachedStraight);
    add_front(reached_cells, true, true, kReachedDiagonal);
    add_front(blocking_cells, false, false, kBlockingStraight);
    add_front(blocking_cells, false, true, kBlockingDiagonal);
  }
  while (!heap.Empty()) {
    if (!KeepGoing()) return nullptr;
    const QueuedFront next = heap.Pop();
    by_distance.erase(static_cast<uint32_t>(next.distance * 10000));
    std::vector<int64_t> gained;
    for (int64_t cell : next.front->cells) {
      if (occupied.Contains(cell)) continue;
      occupied.Add(cell);
      if (next.front->reached) won.Add(cell);
      gained.push_back(cell);
    }
    if (gained.empty()) continue;
    add_front(gained, next.front->reached, false,
              next.distance + (next.front->reached ? kReachedStraight : kBlockingStraight));
    add_front(gained, next.front->reached, true,
              next.distance + (next.front->reached ? kReachedDiagonal : kBlockingDiagonal));
  }

  // Every ring of the polygon cells, outer rings and holes alike: each starts at a cell whose north side no trace
  // has walked yet.
  Ref<Geometry> polygon = Make<Geometry>(GeometryType::kPolygon);
  std::unordered_set<int64_t> tops_walked;
  std::vector<Vertex> points;
  walk.Start(won, -1);
  for (int64_t cell = walk.Next(); cell >= 0; cell = walk.Next()) {
    if (won.Contains(cell + w) || tops_walked.contains(cell)) continue;
    tracer_.TraceRing(won, window, cell, {.points = true, .sides = true});
    for (const auto& [side, ring_cell] : tracer_.Sides()) {
      if (side == Side::kNorth) tops_walked.insert(ring_cell);
    }
    RingToPolygon(tracer_.Points(), false, &points);
    if (points.size() > 2) polygon->AddPart(points);
  }
  if (polygon->IsEmpty()) return nullptr;
  Ref<Geometry> simple = Simplified(*polygon);
  return simple->IsEmpty() ? nullptr : simple;
}

void CellPolygonBuilder::GenerateMergedDetailed(std::vector<ServiceAreaLineRecord>& records, bool rings,
                                                FacilityPolygonResults& results) {
  if (records.empty() || results.empty()) return;
  FacilityPolygonResult& result = results.begin()->second;
  PrepareRecords(records, true, true, result.breaks);
  if (records.empty()) return;
  Envelope extent = RecordsEnvelope(records);
  const double margin = trim_ > 0 ? 5 * trim_ + 2 * trim_ / std::max<uint32_t>(trim_cells_, 1) : 0;
  Inflate(extent, margin);
  const CellWindow window = WindowAround(extent, 0);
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
  if (rings) SplitPolygonsAtBreaks(result, SliverWidth());
  SubtractPolygonBarriers(result);
}

}  // namespace kovu
