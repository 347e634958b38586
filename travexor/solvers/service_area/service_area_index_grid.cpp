/*
 * Fits a rectangular window of cells, the working grid, around an envelope or a set of features,
 * and translates between cells of the whole grid and row-by-row numbers within that window. Both
 * fitting functions end in the same helper, which overwrites the grid held in the record. The ID
 * conversions, corner points and barrier IDs all read that grid, so a fit must come first, and IDs
 * from before a refit no longer apply. Barriers gather in the record separately, lines as cells
 * and polygons as geometries.
 */
#include "travexor/solvers/service_area/service_area_index_grid.h"

#include <algorithm>
#include <cmath>

#include "engines/polygons/service_area_index.h"
#include "platform/com/error.h"
#include "platform/geometry/topology.h"

namespace kovu::sa {
namespace {

// Column and row numbers count from the indexed area's lower left corner, not from the working
// grid's.
struct CellBounds {
  uint32_t min_column, min_row, max_column, max_row;
};

/// Sets the working grid to the bounds grown by `margin` cells; the max column and row lie outside it.
WorkingGridSize SetWorkingGrid(SAIndexRecord& record, const CellBounds& bounds, uint32_t margin) {
  // With columns 1000 to 1010 and a margin of 2, m is 514: the grid runs from 486 up to but not
  // including 1524, its width is 1038, and the inner frame spans 494 to 1516.
  const uint32_t m = margin + kWorkingGridBorder;
  WorkingGrid& grid = record.grid;
  grid.min_column = bounds.min_column - m;
  grid.max_column = bounds.max_column + m;
  grid.min_row = bounds.min_row - m;
  grid.max_row = bounds.max_row + m;
  grid.inner_min_column = grid.min_column + kInnerFrameCells;
  grid.inner_max_column = grid.max_column - kInnerFrameCells;
  grid.inner_min_row = grid.min_row + kInnerFrameCells;
  grid.inner_max_row = grid.max_row - kInnerFrameCells;
  // Widened to 64 bits before the arithmetic, so that neither the sides nor their product is cut
  // to 32 bits.
  grid.width = uint64_t{bounds.max_column} - bounds.min_column + 2 * uint64_t{m};
  grid.height = uint64_t{bounds.max_row} - bounds.min_row + 2 * uint64_t{m};
  grid.cell_count = grid.width * grid.height;
  grid.origin_x = grid.min_column * record.cell_size + record.area.xmin;
  grid.origin_y = grid.min_row * record.cell_size + record.area.ymin;
  return {grid.cell_count, grid.width};
}

// Row 3, column 5 of a grid 1038 wide gives 3 * 1038 + 5 = 3119. The cell must lie on the working
// grid, or the unsigned result names some other cell.
uint64_t IdOf(const WorkingGrid& grid, const ChainCell& cell) {
  return (uint64_t{cell.second} - grid.min_row) * grid.width + cell.first - grid.min_column;
}

}  // namespace

WorkingGridSize FitGridToEnvelope(SAIndexRecord& record, const Envelope& envelope, uint32_t margin) {
  const double s = record.cell_size;
  if (!(s > 0)) throw HrException(E_UNEXPECTED);
  const auto cell = [s](double offset, bool up) {
    // Minima round down and maxima up, so partly covered cells count: with cells of 10, offsets 25
    // and 41 give 2 and 5.
    const double cells = up ? std::ceil(std::abs(offset) / s) : std::floor(std::abs(offset) / s);
    // An envelope beyond the 32-bit range of cells from the area's corner has no place on the grid.
    if (!(cells <= double{UINT32_MAX})) throw HrException(E_INVALIDARG);
    // The check above also refuses NaN; converting a double outside the target's range would be
    // undefined.
    return static_cast<uint32_t>(cells);
  };
  return SetWorkingGrid(record,
                        {cell(envelope.xmin - record.area.xmin, false), cell(envelope.ymin - record.area.ymin, false),
                         cell(envelope.xmax - record.area.xmin, true), cell(envelope.ymax - record.area.ymin, true)},
                        margin);
}

WorkingGridSize FitGridToFeatures(SAIndexRecord& record, std::span<const int32_t> source_ids,
                                  std::span<const int32_t> oids, uint32_t margin) {
  const WorkingGridSize unchanged{record.grid.cell_count, record.grid.width};
  if (source_ids.size() != oids.size()) return unchanged;
  // The record's shared buffer is reused, so whatever it held is lost.
  std::vector<ChainCell>& cells = record.chain_buffer;
  cells.clear();
  for (size_t i = 0; i < oids.size(); ++i) {
    if (i > 0 && oids[i] == oids[i - 1]) continue;
    // kKept appends, which lets the bounds cover all the features; kReplaced would leave only the
    // last one's cells.
    GetFeatureCells(record, source_ids[i], oids[i], cells, HeldCells::kKept);
  }
  if (cells.empty()) return unchanged;
  // Inverted extremes, so the first cell sets all four bounds.
  CellBounds bounds{UINT32_MAX, UINT32_MAX, 0, 0};
  for (const ChainCell& cell : cells) {
    bounds.min_column = std::min(bounds.min_column, cell.first);
    bounds.max_column = std::max(bounds.max_column, cell.first);
    bounds.min_row = std::min(bounds.min_row, cell.second);
    bounds.max_row = std::max(bounds.max_row, cell.second);
  }
  return SetWorkingGrid(record, bounds, margin);
}

std::vector<uint64_t> CellsToIds(const SAIndexRecord& record, std::span<const ChainCell> cells) {
  std::vector<uint64_t> ids;
  ids.reserve(cells.size());
  for (const ChainCell& cell : cells) ids.push_back(IdOf(record.grid, cell));
  return ids;
}

// The inverse of CellsToIds on the same grid: at width 1038, ID 3119 gives row 3 and column 5. The
// width is a divisor and must not be zero.
std::vector<ChainCell> IdsToCells(const SAIndexRecord& record, std::span<const uint64_t> ids) {
  const WorkingGrid& grid = record.grid;
  std::vector<ChainCell> cells;
  cells.reserve(ids.size());
  for (const uint64_t id : ids) {
    const uint64_t row = id / grid.width;
    cells.emplace_back(static_cast<uint32_t>(id - row * grid.width + grid.min_column),
                       static_cast<uint32_t>(row + grid.min_row));
  }
  return cells;
}

Vertex CellCornerPoint(const SAIndexRecord& record, uint64_t id, CellCorner corner) {
  const WorkingGrid& grid = record.grid;
  const double s = record.cell_size;
  const uint64_t row = id / grid.width, column = id - row * grid.width;
  // With cells of 10 and an origin of (100, 200), column 2 of row 1 has its lower left corner at
  // (120, 210) and its upper right at (130, 220).
  const double x = static_cast<double>(column) * s + grid.origin_x, y = static_cast<double>(row) * s + grid.origin_y;
  switch (corner) {
    case CellCorner::kUpperLeft:
      return {x, y + s};
    case CellCorner::kUpperRight:
      return {x + s, y + s};
    case CellCorner::kLowerRight:
      return {x + s, y};
    default:
      return {x, y};
  }
}

bool AddBarrierLine(SAIndexRecord& record, const Geometry* line) {
  if (!line) throw HrException(E_INVALIDARG);
  if (record.sources.empty() || record.cell_size == 0) throw HrException(E_UNEXPECTED);
  const std::span<const Vertex> points = line->Vertices();
  if (points.size() < 2) return false;
  const std::vector<ChainCell> cells = RasterizeLine(points, record.Grid(record.cell_size));
  // Whole-grid cells are kept rather than IDs, so refitting the working grid does not invalidate
  // them. Cells shared by several lines are repeated.
  record.barrier_cells.insert(record.barrier_cells.end(), cells.begin(), cells.end());
  return true;
}

bool AddBarrierPolygon(SAIndexRecord& record, const Geometry* polygon) {
  if (!polygon) return false;
  record.barrier_polygons.push_back(polygon->Copy());
  return true;
}

std::vector<uint64_t> GetBarrierCellIds(const SAIndexRecord& record) {
  const WorkingGrid& grid = record.grid;
  std::vector<uint64_t> ids;
  for (const ChainCell& cell : record.barrier_cells) {
    // Lower bounds are inclusive and upper ones exclusive; the test also guarantees IdOf a cell on
    // the grid.
    if (grid.inner_min_column <= cell.first && cell.first < grid.inner_max_column &&
        grid.inner_min_row <= cell.second && cell.second < grid.inner_max_row) {
      ids.push_back(IdOf(grid, cell));
    }
  }
  return ids;
}

void SubtractBarrierPolygons(const SAIndexRecord& record, Ref<Geometry>& polygon) {
  for (const Ref<Geometry>& barrier : record.barrier_polygons) {
    // Each cut works on the result of the one before, and the null test is repeated because the
    // polygon is replaced along the way.
    if (polygon && !Disjoint(*polygon, *barrier)) polygon = Simplified(*Difference(*polygon, *barrier));
  }
}

}  // namespace kovu::sa
