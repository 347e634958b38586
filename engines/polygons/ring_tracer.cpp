/*
 * Follows the outline of a group of grid cells and fills what that outline encloses. The fill
 * functions load a list of cells into the set, pick its highest cell as the start and trace from
 * there; the ring and the out cells of that same walk then tell FillRingInterior which gaps lie
 * inside. Each step changes the cell and heading that TraceRing holds and appends to the tracer's
 * lists, which the next walk clears, so results must be used or copied before it.
 */
#include "engines/polygons/ring_tracer.h"

#include <algorithm>

namespace kovu {

// Cell numbers grow by one to the east and by the width to the north. With width 10, the west side
// of cell 25 gives out cell 24 and its north side gives 35.
void RingTracer::Walked(Side side, int64_t cell, int64_t width, TraceOptions options) {
  if (options.sides) sides_.emplace_back(side, cell);
  if (options.visited) {
    switch (side) {
      case Side::kWest:
        visited_.insert(cell - 1);
        break;
      case Side::kEast:
        visited_.insert(cell + 1);
        break;
      case Side::kNorth:
        visited_.insert(cell + width);
        break;
      case Side::kSouth:
        visited_.insert(cell - width);
        break;
    }
  }
}

// The heading alone fixes the corner, as it is where the side just walked ends: going north along
// a west side ends at the north-west corner.
void RingTracer::AddCorner(const CellWindow& window, int64_t cell, Heading heading) {
  switch (heading) {
    case kNorth:
      points_.push_back(window.Corner(cell, 0, 1));
      break;
    case kEast:
      points_.push_back(window.Corner(cell, 1, 1));
      break;
    case kWest:
      points_.push_back(window.Corner(cell, 0, 0));
      break;
    case kSouth:
      points_.push_back(window.Corner(cell, 1, 0));
      break;
  }
}

void RingTracer::TraceStep(const CellSet& cells, const CellWindow& window, Heading& heading, int64_t& cell,
                           TraceOptions options) {
  const int64_t w = window.Width();
  // `cell` is a reference that the branches overwrite, while the sides and corners of the cell
  // being left still need its old number.
  const int64_t c = cell;
  // For each heading: the cell ahead to the left, the cell ahead, the cell diagonally across the next corner.
  auto in = [&](int64_t n) { return cells.Contains(n); };
  // The leftmost cell must be tested first. If the cell ahead came first, a cell touching only
  // across the corner on the left would be passed by and left outside the ring. The numbers carry
  // no row check: with width 10, 19 + 1 is 20, the first cell of the next row, hence the empty
  // margin.
  switch (heading) {
    case kEast:
      if (in(c + w + 1)) {
        cell = c + w + 1, heading = kNorth;
        Walked(Side::kWest, cell, w, options);
      } else if (in(c + 1)) {
        cell = c + 1;
        Walked(Side::kNorth, cell, w, options);
      } else if (in(c - w + 1)) {
        // This branch walks two sides in one step, and the call at the end adds only the last
        // corner, so the one between them is added here.
        if (options.points) points_.push_back(window.Corner(c, 1, 0));
        cell = c - w + 1;
        // Both sides face the same out cell: with width 10 and c = 25, the east side of 25 and the
        // north side of 16 both give 26, which the set keeps once.
        Walked(Side::kEast, c, w, options), Walked(Side::kNorth, cell, w, options);
        Turned(Quadrant::kNorthEast, c, options);
      } else {
        // Turning right keeps the cell, so the ring lists it again for the next step.
        heading = kSouth;
        Walked(Side::kEast, c, w, options);
        Turned(Quadrant::kNorthEast, c, options);
      }
      break;
    // The same four tests a quarter turn on: heading south, left is east.
    case kSouth:
      if (in(c - w + 1)) {
        cell = c - w + 1, heading = kEast;
        Walked(Side::kNorth, cell, w, options);
      } else if (in(c - w)) {
        cell = c - w;
        Walked(Side::kEast, cell, w, options);
      } else if (in(c - w - 1)) {
        if (options.points) points_.push_back(window.Corner(c, 0, 0));
        cell = c - w - 1;
        Walked(Side::kSouth, c, w, options), Walked(Side::kEast, cell, w, options);
        Turned(Quadrant::kSouthEast, c, options);
      } else {
        heading = kWest;
        Walked(Side::kSouth, c, w, options);
        Turned(Quadrant::kSouthEast, c, options);
      }
      break;
    case kWest:
      if (in(c - w - 1)) {
        cell = c - w - 1, heading = kSouth;
        Walked(Side::kEast, cell, w, options);
      } else if (in(c - 1)) {
        cell = c - 1;
        Walked(Side::kSouth, cell, w, options);
      } else if (in(c + w - 1)) {
        if (options.points) points_.push_back(window.Corner(c, 0, 1));
        cell = c + w - 1;
        Walked(Side::kWest, c, w, options), Walked(Side::kSouth, cell, w, options);
        Turned(Quadrant::kSouthWest, c, options);
      } else {
        heading = kNorth;
        Walked(Side::kWest, c, w, options);
        Turned(Quadrant::kSouthWest, c, options);
      }
      break;
    case kNorth:
      if (in(c + w - 1)) {
        cell = c + w - 1, heading = kWest;
        Walked(Side::kSouth, cell, w, options);
      } else if (in(c + w)) {
        cell = c + w;
        Walked(Side::kWest, cell, w, options);
      } else if (in(c + w + 1)) {
        if (options.points) points_.push_back(window.Corner(c, 1, 1));
        cell = c + w + 1;
        Walked(Side::kNorth, c, w, options), Walked(Side::kWest, cell, w, options);
        Turned(Quadrant::kNorthWest, c, options);
      } else {
        heading = kEast;
        Walked(Side::kNorth, c, w, options);
        Turned(Quadrant::kNorthWest, c, options);
      }
      break;
  }
  if (options.points) AddCorner(window, cell, heading);
}

void RingTracer::TraceRing(const CellSet& cells, const CellWindow& window, int64_t start, TraceOptions options) {
  points_.clear();
  cells_.clear();
  sides_.clear();
  corners_.clear();
  visited_.clear();
  int steps = 1;
  if (options.points) {
    points_.push_back(window.Corner(start, 0, 1));
    points_.push_back(window.Corner(start, 1, 1));
    steps = 2;
  }
  if (options.sides) {
    sides_.emplace_back(Side::kNorth, start);
    corners_.emplace_back(Quadrant::kNorthEast, start);
    corners_.emplace_back(Quadrant::kNorthWest, start);
  }
  if (options.visited) visited_.insert(start + window.Width());
  // The walk begins as if the start's north side had just been walked, which is why that side, its
  // corners and its out cell are recorded beforehand.
  Heading heading = kEast;
  int64_t cell = start;
  do {
    cells_.push_back(cell);
    TraceStep(cells, window, heading, cell, options);
    // Coming back to the start is not enough, as the walk can stand there heading south or west
    // with sides still to go. A lone cell turns south, west, then north and ends there, listed
    // three times.
    ++steps;
  } while (steps < 4 || cell != start || (heading != kNorth && heading != kEast));
}

void FillRingInterior(CellSet& set, std::vector<int64_t>& ring, const std::unordered_set<int64_t>& visited,
                      bool clear) {
  if (ring.empty()) return;
  if (clear) set.ClearMembers();
  for (int64_t cell : ring) set.Add(cell);
  std::sort(ring.begin(), ring.end());
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    const int64_t c = ring[i];
    // The easternmost ring cell of a row has a visited cell to its east, so no range runs on into
    // the next row. A hole's cells are not visited and get filled, while a gap open to the outside
    // is visited and stays empty. Repeated cells are skipped until their last copy.
    if (!visited.contains(c + 1) && ring[i + 1] != c + 1 && ring[i + 1] != c) set.AddRange(c, ring[i + 1]);
  }
}

void FillHighestRing(CellSet& set, std::vector<int64_t>& cells, const CellWindow& window, RingTracer& tracer) {
  if (cells.empty()) return;
  // The largest number is the easternmost cell of the top row, so no cell of the list lies north
  // of it.
  const int64_t start = *std::max_element(cells.begin(), cells.end());
  set.ClearMembers();
  set.AddList(cells);
  // The out cells must be recorded, as the fill below tells inside from outside by them.
  tracer.TraceRing(set, window, start, {.visited = true});
  cells = tracer.Cells();
  FillRingInterior(set, cells, tracer.Visited(), false);
}

void FillRings(CellSet& set, std::vector<std::vector<int64_t>>& lists, const CellWindow& window) {
  if (lists.empty()) return;
  set.ClearMembers();
  RingTracer tracer;
  for (std::vector<int64_t>& cells : lists) {
    // An empty list has no largest element to dereference.
    if (cells.empty()) continue;
    const int64_t start = *std::max_element(cells.begin(), cells.end());
    set.AddList(cells);
    tracer.TraceRing(set, window, start, {.visited = true});
    cells = tracer.Cells();
    FillRingInterior(set, cells, tracer.Visited(), false);
  }
}

}  // namespace kovu
