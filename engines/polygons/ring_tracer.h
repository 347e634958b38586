#pragma once

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engines/polygons/cell_grid.h"
#include "engines/polygons/cell_set.h"

namespace kovu {

/// Where a walked side of a ring cell faces, and which convex corner of a cell the outline turns round.
enum class Side : uint8_t { kWest, kEast, kNorth, kSouth };
enum class Quadrant : uint8_t { kNorthWest, kNorthEast, kSouthWest, kSouthEast };

/// What a trace records besides the ring's cells.
struct TraceOptions {
  bool points = false;   ///< The corner points, clockwise round an outer outline.
  bool sides = false;    ///< The outline's sides and convex corners.
  bool visited = false;  ///< The out cells next to the walked sides.
};

/// Walks the outline of a set of cells clockwise, the region on the right, standing always on a corner of the
/// current cell. Cells that touch only at a corner are connected. The set must leave a margin of empty cells at the
/// window's sides.
class RingTracer {
 public:
  /// Walks once round from `start`, a member with no member north of it.
  void TraceRing(const CellSet& cells, const CellWindow& window, int64_t start, TraceOptions options);

  /// The cell before each step of the last walk, so that a cell may appear more than once.
  std::vector<int64_t>& Cells() { return cells_; }
  const std::vector<Vertex>& Points() const { return points_; }
  const std::vector<std::pair<Side, int64_t>>& Sides() const { return sides_; }
  const std::vector<std::pair<Quadrant, int64_t>>& Corners() const { return corners_; }
  const std::unordered_set<int64_t>& Visited() const { return visited_; }

 private:
  enum Heading : uint8_t { kNorth = 0, kEast = 1, kWest = 2, kSouth = 3 };
  void TraceStep(const CellSet& cells, const CellWindow& window, Heading& heading, int64_t& cell, TraceOptions options);
  void Walked(Side side, int64_t cell, int64_t width, TraceOptions options);
  void Turned(Quadrant quadrant, int64_t cell, TraceOptions options) {
    if (options.sides) corners_.emplace_back(quadrant, cell);
  }
  void AddCorner(const CellWindow& window, int64_t cell, Heading heading);

  std::vector<int64_t> cells_;
  std::vector<Vertex> points_;
  std::vector<std::pair<Side, int64_t>> sides_;
  std::vector<std::pair<Quadrant, int64_t>> corners_;
  std::unordered_set<int64_t> visited_;
};

/// Fills what a traced ring encloses into `set`: the ring's cells, and between two ring cells that follow each other
/// in a row, the cells between them unless the outline leaves the first through its east side. Holes are filled too.
/// `ring` is sorted. With `clear` the set holds nothing else afterwards.
void FillRingInterior(CellSet& set, std::vector<int64_t>& ring, const std::unordered_set<int64_t>& visited, bool clear);

/// Keeps in `set` only the part of `cells` that holds the highest of them, with its holes filled; `cells` becomes that
/// part's ring, sorted.
void FillHighestRing(CellSet& set, std::vector<int64_t>& cells, const CellWindow& window, RingTracer& tracer);

/// Fills into `set`, which it empties first, what each list's ring encloses: the ring walked from the list's highest
/// cell, with its holes. Each list becomes its ring's cells, sorted.
void FillRings(CellSet& set, std::vector<std::vector<int64_t>>& lists, const CellWindow& window);

}  // namespace kovu
