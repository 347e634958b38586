#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace kovu::location_allocation {

/// Facility-demand values by row. A cell equal to its row's default is not stored, so memory follows the cells that
/// differ from it. Each row is kept dense (an array over the span of its stored columns) or sparse (a hash table),
/// whichever takes less memory for its cells.
class SparseRowMatrix {
 public:
  struct Cell {
    int32_t column;
    double value;
  };

  /// Load factor of the sparse rows and weight of the memory rule.
  static constexpr double kSparseLoadFactor = 1.667;

  double MatrixDefault() const { return matrix_default_; }
  /// Dense cells that held the old matrix default hold the new one.
  void ReplaceMatrixDefault(double value);
  /// The row's own default when it has one, else the matrix default.
  double RowDefault(uint32_t row) const;
  /// Dense cells that held the old default hold the new one; sparse cells are kept as they are.
  void SetRowDefault(uint32_t row, double value);

  /// Replaces the row's stored cells by those of `cells` that differ from its default.
  void SetRow(uint32_t row, std::span<const Cell> cells);
  void SetCell(uint32_t row, int32_t column, double value);
  /// Drops the stored cells; a row default stays.
  void RemoveRow(uint32_t row);
  void Clear();

  double Value(uint32_t row, int32_t column) const;
  /// The stored cells in ascending column order.
  std::vector<Cell> StoredCells(uint32_t row) const;
  /// Every column from 0 to the largest column ever set.
  std::vector<double> AllColumns(uint32_t row) const;
  /// The dense storage of a row, or an empty span for a sparse or missing row; `first` is its first column.
  std::span<const double> DenseValues(uint32_t row, int32_t& first) const;

  int32_t LargestColumn() const { return largest_column_; }
  size_t RowCount() const { return rows_.size(); }
  /// Cells held in memory: the dense spans plus the sparse entries.
  size_t HeldCells() const;

 private:
  struct Row {
    std::optional<double> own_default;
    std::vector<double> dense;
    int32_t first = 0;
    std::unique_ptr<std::unordered_map<int32_t, double>> sparse;
  };

  double DefaultOf(const Row& row) const { return row.own_default.value_or(matrix_default_); }
  const Row* Find(uint32_t row) const;
  static void MakeSparse(Row& row, double row_default);

  double matrix_default_ = 0.0;
  int32_t largest_column_ = 0;
  std::unordered_map<uint32_t, Row> rows_;
};

}  // namespace kovu::location_allocation
