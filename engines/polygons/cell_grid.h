#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/geometry/envelope.h"
#include "platform/geometry/vertex.h"

namespace kovu {

/// A cell of the whole raster: row in the high 32 bits, column in the low.
using GlobalCell = uint64_t;

inline GlobalCell PackCell(uint32_t column, uint32_t row) { return (uint64_t{row} << 32) | column; }
inline uint32_t ColumnOf(GlobalCell cell) { return static_cast<uint32_t>(cell); }
inline uint32_t RowOf(GlobalCell cell) { return static_cast<uint32_t>(cell >> 32); }

/// The raster of square cells laid over the network: columns grow with x and rows with y from the origin. Cells are
/// unsigned 32-bit in each direction, so the origin may lie far from the data (a service-area index puts it about
/// 2^30 cells away, so that cells never go negative).
struct CellGrid {
  double origin_x = 0;
  double origin_y = 0;
  double cell_size = 1;

  uint32_t Column(double x) const { return static_cast<uint32_t>(std::floor((x - origin_x) / cell_size)); }
  uint32_t Row(double y) const { return static_cast<uint32_t>(std::floor((y - origin_y) / cell_size)); }

  /// The grid of a service-area index over data within `extent`: about a quarter of the 32-bit range of empty cells
  /// lies west and south of the data, so that cells round an area that reaches a little beyond it stay positive. A
  /// stored index and a raster made for one solve agree on it.
  static CellGrid Around(const Envelope& extent, double cell_size) {
    CellGrid grid{extent.IsEmpty() ? 0 : extent.xmin, extent.IsEmpty() ? 0 : extent.ymin, cell_size};
    if (extent.IsEmpty() || !(cell_size > 0)) return grid;
    const uint32_t columns = static_cast<uint32_t>(std::floor(extent.Width() / cell_size));
    const uint32_t rows = static_cast<uint32_t>(std::floor(extent.Height() / cell_size));
    const uint32_t west = (~columns >> 2) - 2, south = (~rows >> 2) - 2;
    if (west != 0 && south != 0) {
      grid.origin_x -= west * cell_size;
      grid.origin_y -= south * cell_size;
    }
    return grid;
  }
};

/// The part of the raster that one step works on. Its cells are numbered (row - first row) x width + column - first
/// column, so that east is n + 1 and north is n + width. The caller keeps a margin of empty cells around what it marks,
/// so that neighbour numbers never wrap into another row.
class CellWindow {
 public:
  CellWindow() = default;
  /// Covers the envelope and `margin` cells on every side.
  CellWindow(const CellGrid& grid, const Envelope& envelope, int64_t margin);

  const CellGrid& Grid() const { return grid_; }
  int64_t Width() const { return width_; }
  int64_t Height() const { return height_; }
  int64_t CellCount() const { return width_ * height_; }
  int64_t FirstColumn() const { return first_column_; }
  int64_t FirstRow() const { return first_row_; }

  /// -1 outside the window.
  int64_t Local(int64_t column, int64_t row) const {
    const int64_t c = column - first_column_, r = row - first_row_;
    if (c < 0 || r < 0 || c >= width_ || r >= height_) return -1;
    return r * width_ + c;
  }
  int64_t LocalAt(double x, double y) const { return Local(grid_.Column(x), grid_.Row(y)); }
  int64_t Local(GlobalCell cell) const { return Local(ColumnOf(cell), RowOf(cell)); }
  GlobalCell Global(int64_t local) const {
    return PackCell(static_cast<uint32_t>(first_column_ + local % width_),
                    static_cast<uint32_t>(first_row_ + local / width_));
  }
  int64_t ColumnIn(int64_t local) const { return local % width_; }
  int64_t RowIn(int64_t local) const { return local / width_; }

  /// The corner of a cell: its lower left moved by the given number of cells east and north (0 or 1).
  Vertex Corner(int64_t local, int east, int north) const {
    return {grid_.origin_x + static_cast<double>(first_column_ + local % width_ + east) * grid_.cell_size,
            grid_.origin_y + static_cast<double>(first_row_ + local / width_ + north) * grid_.cell_size};
  }

  std::vector<int64_t> ToLocal(const std::vector<GlobalCell>& cells) const;
  std::vector<GlobalCell> ToGlobal(const std::vector<int64_t>& cells) const;

  /// The cells that the straight line from `a` to `b` passes through, in order from `a`, each once; cells outside
  /// the window are left out.
  void AppendLineCells(const Vertex& a, const Vertex& b, std::vector<int64_t>& cells) const;

 private:
  CellGrid grid_;
  int64_t first_column_ = 0;
  int64_t first_row_ = 0;
  int64_t width_ = 0;
  int64_t height_ = 0;
};

}  // namespace kovu
