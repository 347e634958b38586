/*
 * Stores rows of doubles against a default value, in a hash table keyed by row number. A row is
 * either a dense array that starts at its lowest stored column or a hash table of cells, and reads
 * fall back to the row's own default, then to the matrix default. SetRow picks the layout from the
 * cells it gets, while SetCell turns the row sparse, and a sparse row stays so until it is removed
 * or cleared. Gaps in a dense array physically hold the default, so changing a default has to
 * rewrite them.
 */
#include "travexor/location_allocation/sparse_row_matrix.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kovu::location_allocation {

void SparseRowMatrix::ReplaceMatrixDefault(double value) {
  for (auto& [index, row] : rows_) {
    // Such a row pads its gaps with its own default, so the matrix default is not in use there.
    if (row.own_default) continue;
    std::ranges::replace(row.dense, matrix_default_, value);
  }
  matrix_default_ = value;
}

const SparseRowMatrix::Row* SparseRowMatrix::Find(uint32_t row) const {
  const auto found = rows_.find(row);
  return found == rows_.end() ? nullptr : &found->second;
}

double SparseRowMatrix::RowDefault(uint32_t row) const {
  const Row* entry = Find(row);
  return entry ? DefaultOf(*entry) : matrix_default_;
}

void SparseRowMatrix::SetRowDefault(uint32_t row, double value) {
  auto found = rows_.find(row);
  if (found == rows_.end()) {
    if (value != matrix_default_) rows_[row].own_default = value;
    return;
  }
  Row& entry = found->second;
  // The old default must be read before own_default changes, or the padding of the dense array
  // would turn into ordinary values.
  std::ranges::replace(entry.dense, DefaultOf(entry), value);
  if (value == matrix_default_) {
    entry.own_default.reset();
    if (entry.dense.empty() && (!entry.sparse || entry.sparse->empty())) rows_.erase(found);
  } else {
    entry.own_default = value;
  }
}

void SparseRowMatrix::SetRow(uint32_t row, std::span<const Cell> cells) {
  Row& entry = rows_[row];
  entry.dense.clear();
  if (entry.sparse) entry.sparse->clear();
  const double row_default = DefaultOf(entry);
  int64_t count = 0;
  int32_t low = INT32_MAX;
  int32_t high = -1;
  for (const Cell& cell : cells) {
    if (cell.column < 0) throw std::invalid_argument("negative column");
    // Cells that equal the default count too, which keeps AllColumns wide enough for them.
    largest_column_ = std::max(largest_column_, cell.column);
    if (cell.value == row_default) continue;
    ++count;
    low = std::min(low, cell.column);
    high = std::max(high, cell.column);
  }
  if (count == 0) {
    if (!entry.own_default && !entry.sparse) rows_.erase(row);
    return;
  }
  // A sparse cell costs about 1.2 bucket words and 3 node words, a dense column one word.
  const bool sparse = entry.sparse || std::floor(2.0 * count / kSparseLoadFactor) + 3.0 * count <= high - low;
  // Two cells at columns 0 and 10 weigh floor(4 / 1.667) + 6 = 8 against a distance of 10 and go
  // sparse; at columns 0 and 5 they become a dense array of six values.
  if (sparse) {
    if (!entry.sparse) entry.sparse = std::make_unique<std::unordered_map<int32_t, double>>();
    entry.sparse->reserve(count);
    for (const Cell& cell : cells) {
      if (cell.value != row_default) (*entry.sparse)[cell.column] = cell.value;
    }
    return;
  }
  entry.first = low;
  entry.dense.assign(high - low + 1, row_default);
  for (const Cell& cell : cells) {
    if (cell.value != row_default) entry.dense[cell.column - low] = cell.value;
  }
}

void SparseRowMatrix::MakeSparse(Row& row, double row_default) {
  if (row.sparse) return;
  row.sparse = std::make_unique<std::unordered_map<int32_t, double>>();
  for (size_t i = 0; i < row.dense.size(); ++i) {
    if (row.dense[i] != row_default) (*row.sparse)[row.first + static_cast<int32_t>(i)] = row.dense[i];
  }
  row.dense = {};
}

// A dense row is converted first, even when the value is the default and the cell only has to go.
void SparseRowMatrix::SetCell(uint32_t row, int32_t column, double value) {
  if (column < 0) throw std::invalid_argument("negative column");
  largest_column_ = std::max(largest_column_, column);
  Row& entry = rows_[row];
  const double row_default = DefaultOf(entry);
  MakeSparse(entry, row_default);
  if (value == row_default) {
    entry.sparse->erase(column);
  } else {
    (*entry.sparse)[column] = value;
  }
}

void SparseRowMatrix::RemoveRow(uint32_t row) {
  auto found = rows_.find(row);
  if (found == rows_.end()) return;
  // Without a default of its own the row can vanish, since a missing row already reads as the
  // matrix default.
  if (!found->second.own_default) {
    rows_.erase(found);
    return;
  }
  found->second.dense = {};
  found->second.sparse.reset();
}

void SparseRowMatrix::Clear() {
  rows_.clear();
  largest_column_ = 0;
}

double SparseRowMatrix::Value(uint32_t row, int32_t column) const {
  const Row* entry = Find(row);
  if (!entry) return matrix_default_;
  if (entry->sparse) {
    const auto cell = entry->sparse->find(column);
    return cell == entry->sparse->end() ? DefaultOf(*entry) : cell->second;
  }
  // With first = 7 and three values, column 9 is position 2, while column 10 falls past the end
  // and reads the default. A row that holds only a default has no values and takes the same path.
  const int64_t position = int64_t{column} - entry->first;
  if (position < 0 || position >= static_cast<int64_t>(entry->dense.size())) return DefaultOf(*entry);
  return entry->dense[position];
}

std::vector<SparseRowMatrix::Cell> SparseRowMatrix::StoredCells(uint32_t row) const {
  std::vector<Cell> cells;
  const Row* entry = Find(row);
  if (!entry) return cells;
  const double row_default = DefaultOf(*entry);
  if (entry->sparse) {
    cells.reserve(entry->sparse->size());
    for (const auto& [column, value] : *entry->sparse) cells.push_back({column, value});
    // The hash table yields its cells in no defined order.
    std::ranges::sort(cells, {}, &Cell::column);
    return cells;
  }
  for (size_t i = 0; i < entry->dense.size(); ++i) {
    if (entry->dense[i] != row_default) cells.push_back({entry->first + static_cast<int32_t>(i), entry->dense[i]});
  }
  return cells;
}

std::vector<double> SparseRowMatrix::AllColumns(uint32_t row) const {
  // The width is that of the whole matrix, so rows come out equally long; a matrix without columns
  // still gives one value.
  std::vector<double> values(largest_column_ + 1, RowDefault(row));
  for (const Cell& cell : StoredCells(row)) values[cell.column] = cell.value;
  return values;
}

// The span borrows the row's storage, so a later write to the row can invalidate it. Padding that
// holds the default is included.
std::span<const double> SparseRowMatrix::DenseValues(uint32_t row, int32_t& first) const {
  const Row* entry = Find(row);
  if (!entry || entry->sparse) return {};
  first = entry->first;
  return entry->dense;
}

size_t SparseRowMatrix::HeldCells() const {
  size_t cells = 0;
  for (const auto& [index, row] : rows_) cells += row.dense.size() + (row.sparse ? row.sparse->size() : 0);
  return cells;
}

}  // namespace kovu::location_allocation
