#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/framework/amount.h"

namespace kovu::rz {

/// The destinations that one origin reaches, in ascending order of their indexes, and a value for each.
template <class Value>
struct Matrix_row {
  std::vector<uint32_t> columns;
  std::vector<Value> values;
};

/// The values of one attribute between origins (rows) and destinations (columns). It holds only the pairs found.
template <class Value>
class Matrix {
 public:
  Matrix() = default;
  explicit Matrix(std::vector<Matrix_row<Value>> rows) : rows_(std::move(rows)) {}

  size_t get_row_count() const { return rows_.size(); }
  const Matrix_row<Value>& get_row(size_t row) const { return rows_.at(row); }

  std::optional<Value> get_value(size_t row, size_t column) const {
    const auto& [columns, values] = get_row(row);
    const auto found = std::ranges::lower_bound(columns, column);
    return found != columns.end() && *found == column ? std::optional(values[found - columns.begin()]) : std::nullopt;
  }

 private:
  std::vector<Matrix_row<Value>> rows_;
};

}  // namespace kovu::rz
