/*
 * Files numbers under grid cells in a hash map and collects them again by box or by cell. Insert
 * and Query both walk a box through ForCells, so they agree on which cells it touches once Init
 * has set the grid. A cell's key is row * columns + column, and a cell that was never filled has
 * no entry. Both queries gather into the shared set found_, so two of them cannot run at once on
 * one index.
 */
#include "engines/polygons/element_grid_index.h"

#include <algorithm>
#include <cmath>

namespace kovu {

void ElementGridIndex::Init(const Envelope& extent, double cell_size, size_t elements) {
  Clear();
  cells_.reserve(elements);
  extent_ = extent;
  cell_size_ = cell_size > 0 ? cell_size : 1;
  // The extra column takes the far edge itself: a width of 100 with cells of 20 gives 6 columns,
  // and x = xmax falls in column 5.
  columns_ = static_cast<uint32_t>(std::floor(extent.Width() / cell_size_)) + 1;
  rows_ = static_cast<uint32_t>(std::floor(extent.Height() / cell_size_)) + 1;
}

template <class Visit>
void ElementGridIndex::ForCells(const Envelope& box, Visit visit) const {
  if (box.IsEmpty() || extent_.IsEmpty()) return;
  auto clamp = [](double value, uint32_t count) {
    return static_cast<int64_t>(std::clamp(std::floor(value), 0.0, static_cast<double>(count) - 1));
  };
  // A box wholly east of the extent gets x0 beyond xmax and x1 = xmax; both clamp to the last
  // column, so it still visits a border cell.
  const double x0 = std::max(extent_.xmin, box.xmin), y0 = std::max(extent_.ymin, box.ymin);
  const double x1 = std::min(extent_.xmax, box.xmax), y1 = std::min(extent_.ymax, box.ymax);
  const int64_t c0 = clamp((x0 - extent_.xmin) / cell_size_, columns_),
                c1 = clamp((x1 - extent_.xmin) / cell_size_, columns_);
  const int64_t r0 = clamp((y0 - extent_.ymin) / cell_size_, rows_),
                r1 = clamp((y1 - extent_.ymin) / cell_size_, rows_);
  for (int64_t r = r0; r <= r1; ++r) {
    for (int64_t c = c0; c <= c1; ++c) visit(static_cast<uint32_t>(c), static_cast<uint32_t>(r));
  }
}

void ElementGridIndex::Insert(uint32_t element, const Envelope& envelope) {
  ForCells(envelope, [&](uint32_t column, uint32_t row) { AddToCell(element, column, row); });
}

void ElementGridIndex::AddToCell(uint32_t element, uint32_t column, uint32_t row) {
  // The column must be below columns_, or the key is that of another row: with 6 columns, column 6
  // of row 0 would share key 6 with column 0 of row 1.
  cells_[uint64_t{row} * columns_ + column].push_back(element);
}

void ElementGridIndex::Gather(uint64_t key) {
  if (const auto cell = cells_.find(key); cell != cells_.end()) found_.insert(cell->second.begin(), cell->second.end());
}

void ElementGridIndex::Query(const Envelope& envelope, std::vector<uint32_t>& found) {
  found_.clear();
  ForCells(envelope, [&](uint32_t column, uint32_t row) { Gather(uint64_t{row} * columns_ + column); });
  found.assign(found_.begin(), found_.end());
  // The set drops numbers met in several cells but has no order of its own, hence the sort.
  std::sort(found.begin(), found.end());
}

void ElementGridIndex::QueryCell(int64_t column, int64_t row, std::vector<uint32_t>& found) {
  found_.clear();
  if (column >= 0 && row >= 0 && column < columns_ && row < rows_) {
    Gather(static_cast<uint64_t>(row) * columns_ + static_cast<uint64_t>(column));
  }
  found.assign(found_.begin(), found_.end());
  std::sort(found.begin(), found.end());
}

void ElementGridIndex::Clear() {
  cells_.clear();
  found_.clear();
  extent_ = {};
  columns_ = rows_ = 0;
}

}  // namespace kovu
