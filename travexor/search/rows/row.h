#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <span>
#include <vector>

namespace kovu {

/// One list for each attribute; entry i of each belongs to the i-th destination of the list that goes with them.
using CostLists = std::vector<std::vector<double>>;

namespace Detail {

class Contiguous_row;

/// The destinations that one origin reached, each with one value per attribute. Entries are never removed.
class Row {
 public:
  using Visitor = std::function<void(uint32_t destination, const double* values)>;

  explicit Row(uint32_t attribute_count) : attribute_count_(attribute_count) {}
  Row(const Row&) = delete;
  virtual ~Row() = default;

  /// Null for a hashed row.
  virtual Contiguous_row* as_contiguous() { return nullptr; }
  virtual uint32_t size() const = 0;
  virtual void reserve(uint32_t) {}
  /// The destination's values, or null.
  virtual const double* find(uint32_t destination) const = 0;
  /// In row order: ascending in a dense row, and none in particular in a hashed one.
  virtual void for_each(const Visitor& visit) const = 0;

  /// Adds or replaces an entry.
  void insert(uint32_t destination, const double* values);
  /// Adds or replaces the entries of all destinations below the limit.
  void set_values(std::span<const uint32_t> destinations, const CostLists& costs, uint32_t column_limit);
  void copy_to(Row& other) const;
  /// Infinite for an empty row.
  double min_value(uint32_t attribute) const;

 protected:
  /// Where the destination's values go; adds the entry when it is new.
  virtual double* slot(uint32_t destination) = 0;

  const uint32_t attribute_count_;
};

/// A presence bit and room for values for every column.
class Contiguous_row final : public Row {
 public:
  Contiguous_row(uint32_t attribute_count, std::pmr::memory_resource* resource, uint32_t column_capacity);

  Contiguous_row* as_contiguous() override { return this; }
  uint32_t size() const override { return size_; }
  const double* find(uint32_t destination) const override;
  void for_each(const Visitor& visit) const override;

  void grow(uint32_t column_capacity);

 private:
  double* slot(uint32_t destination) override;

  uint32_t size_ = 0;
  uint32_t extent_ = 0;  // One past the highest destination.
  std::vector<bool> present_;
  std::pmr::vector<double> values_;
};

}  // namespace Detail
}  // namespace kovu
