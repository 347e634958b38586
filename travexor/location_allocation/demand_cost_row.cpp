/*
 * Answers cost queries for one matrix row: the constructor takes the row's default, cells and
 * column range, and a lookup returns the default outside that range, else reads the dense values
 * or, without them, searches the cells.
 */
#include "travexor/location_allocation/demand_cost_row.h"

#include <algorithm>

namespace kovu::location_allocation {

DemandCostRow::DemandCostRow(const SparseRowMatrix& matrix, int32_t demand)
    : default_(matrix.RowDefault(demand)), stored_(matrix.StoredCells(demand)) {
  if (!stored_.empty()) {
    lowest_ = stored_.front().column;
    highest_ = stored_.back().column;
  }
  dense_ = matrix.DenseValues(demand, dense_first_);
}

double DemandCostRow::Cost(int32_t facility) const {
  if (facility < lowest_ || facility > highest_) return default_;
  if (!dense_.empty()) {
    const int64_t position = int64_t{facility} - dense_first_;
    return position >= 0 && position < static_cast<int64_t>(dense_.size()) ? dense_[position] : default_;
  }
  // The binary search, like the range taken from the first and last cell, relies on cells in
  // ascending column order.
  const auto found = std::ranges::lower_bound(stored_, facility, {}, &SparseRowMatrix::Cell::column);
  return found != stored_.end() && found->column == facility ? found->value : default_;
}

}  // namespace kovu::location_allocation
