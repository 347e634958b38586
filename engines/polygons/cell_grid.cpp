/*
 * Maps between raster cells and a window's own numbering, and traces straight lines through the
 * window as runs of cell numbers. Cells outside the window are dropped, not reported.
 */
#include "engines/polygons/cell_grid.h"

#include <algorithm>
#include <limits>

namespace kovu {

// An empty envelope leaves width and height 0, so Local gives -1 for every cell. The casts to
// signed come before the margin is subtracted, as unsigned columns would wrap below 0. Columns 1
// to 3 with margin 2 start at -1, clipped to 0, and the width is 3 + 2 + 1 - 0 = 6.
CellWindow::CellWindow(const CellGrid& grid, const Envelope& envelope, int64_t margin) : grid_(grid) {
  if (envelope.IsEmpty()) return;
  const int64_t first_column = static_cast<int64_t>(grid.Column(envelope.xmin)) - margin;
  const int64_t first_row = static_cast<int64_t>(grid.Row(envelope.ymin)) - margin;
  first_column_ = std::max<int64_t>(first_column, 0);
  first_row_ = std::max<int64_t>(first_row, 0);
  width_ = static_cast<int64_t>(grid.Column(envelope.xmax)) + margin + 1 - first_column_;
  height_ = static_cast<int64_t>(grid.Row(envelope.ymax)) + margin + 1 - first_row_;
}

// The result can be shorter than the input, so positions in the two need not match.
std::vector<int64_t> CellWindow::ToLocal(const std::vector<GlobalCell>& cells) const {
  std::vector<int64_t> local;
  local.reserve(cells.size());
  for (GlobalCell cell : cells) {
    if (const int64_t n = Local(cell); n >= 0) local.push_back(n);
  }
  return local;
}

std::vector<GlobalCell> CellWindow::ToGlobal(const std::vector<int64_t>& cells) const {
  std::vector<GlobalCell> global;
  global.reserve(cells.size());
  for (int64_t cell : cells) global.push_back(Global(cell));
  return global;
}

void CellWindow::AppendLineCells(const Vertex& a, const Vertex& b, std::vector<int64_t>& cells) const {
  // A grid walk that visits every cell whose interior the segment meets, in order.
  const double cs = grid_.cell_size;
  const double ax = (a.x - grid_.origin_x) / cs, ay = (a.y - grid_.origin_y) / cs;
  const double bx = (b.x - grid_.origin_x) / cs, by = (b.y - grid_.origin_y) / cs;
  int64_t column = static_cast<int64_t>(std::floor(ax)), row = static_cast<int64_t>(std::floor(ay));
  const int64_t last_column = static_cast<int64_t>(std::floor(bx)), last_row = static_cast<int64_t>(std::floor(by));
  const double dx = bx - ax, dy = by - ay;
  const int step_x = dx > 0 ? 1 : -1, step_y = dy > 0 ? 1 : -1;
  constexpr double kNever = std::numeric_limits<double>::infinity();
  // Distances along the line are fractions of its length: delta is the fraction between two grid
  // lines, next the fraction at the coming one. An axis without movement gets infinity and is
  // never chosen.
  const double delta_x = dx != 0 ? std::abs(1 / dx) : kNever;
  const double delta_y = dy != 0 ? std::abs(1 / dy) : kNever;
  double next_x = dx != 0
                      ? (dx > 0 ? (static_cast<double>(column) + 1 - ax) : (ax - static_cast<double>(column))) * delta_x
                      : kNever;
  double next_y =
      dy != 0 ? (dy > 0 ? (static_cast<double>(row) + 1 - ay) : (ay - static_cast<double>(row))) * delta_y : kNever;
  // One step per grid line crossed, so the walk ends in b's cell whatever the rounding. From (0.5,
  // 0.5) to (2.5, 1.5) it takes 3 steps: (0,0), (1,0), (1,1), (2,1).
  const int64_t steps = std::abs(last_column - column) + std::abs(last_row - row);
  auto add = [&] {
    const int64_t local = Local(column, row);
    // Also compares with what an earlier call appended, so joined segments don't repeat their
    // shared cell.
    if (local >= 0 && (cells.empty() || cells.back() != local)) cells.push_back(local);
  };
  add();
  for (int64_t i = 0; i < steps; ++i) {
    // A tie moves the row first, so a line through a corner still goes by way of a cell sharing an
    // edge.
    if (next_x < next_y) {
      column += step_x;
      next_x += delta_x;
    } else {
      row += step_y;
      next_y += delta_y;
    }
    add();
  }
}

}  // namespace kovu
