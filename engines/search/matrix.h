#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace kovu::rz {

/// The destinations that one origin reaches, in ascending order of their indexes, and a value for each.
struct Matrix_row {
  std::vector<uint32_t> columns;
  std::vector<double> values;
};

/// The values of one attribute between origins (rows) and destinations (columns). It holds only the pairs found.
class Matrix {
 public:
  explicit Matrix(std::vector<Matrix_row> rows) : rows_(std::move(rows)) {}

  size_t get_row_count() const { return rows_.size(); }
  const Matrix_row& get_row(size_t row) const { return rows_.at(row); }

  std::optional<double> get_value(size_t row, size_t column) const {
    const auto& [columns, values] = get_row(row);
    const auto found = std::ranges::lower_bound(columns, column);
    return found != columns.end() && *found == column ? std::optional(values[found - columns.begin()]) : std::nullopt;
  }

 private:
  std::vector<Matrix_row> rows_;
};

}  // namespace kovu::rz
