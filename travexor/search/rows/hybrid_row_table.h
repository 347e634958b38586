#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <utility>
#include <vector>

#include "travexor/search/rows/hashed_rows.h"
#include "travexor/search/rows/row.h"

namespace kovu {

/// One row per origin. A row is hashed until it is about half full, and dense from then on.
class HybridRowTable {
 public:
  explicit HybridRowTable(uint32_t attribute_count,
                          std::pmr::memory_resource* upstream = std::pmr::get_default_resource());

  uint32_t attribute_count() const { return attribute_count_; }
  uint32_t column_capacity() const { return column_capacity_; }

  /// Null for an origin without costs.
  Detail::Row* RowOf(uint32_t origin) const { return origin < rows_.size() ? rows_[origin].get() : nullptr; }
  /// The values of a pair, or null.
  const double* Find(uint32_t origin, uint32_t destination) const;
  /// By ascending value of the attribute, then by index.
  void RankedDestinations(uint32_t origin, uint32_t attribute, std::vector<uint32_t>& destinations) const;

  void EnsureCapacity(uint32_t row_count, uint32_t column_count);
  /// `added` says that the destinations are new to the row, which only steers the choice of its kind.
  void SetRow(uint32_t origin, std::span<const uint32_t> destinations, const CostLists& costs, bool added);
  void Transpose();
  void Clear();

 private:
  using Rows = std::vector<std::unique_ptr<Detail::Row>>;

  std::unique_ptr<Detail::Row> DenseRow(uint32_t capacity);

  uint32_t attribute_count_;
  std::pmr::memory_resource* upstream_;
  // The rows live in the memory of these two, and so are declared after them.
  std::unique_ptr<std::pmr::unsynchronized_pool_resource> pool_;
  std::unique_ptr<Detail::Hashed_row_creator> creator_;
  Rows rows_;
  uint32_t column_count_ = 0;
  uint32_t column_capacity_ = 0;
  mutable std::vector<std::pair<double, uint32_t>> ranking_;
};

}  // namespace kovu
