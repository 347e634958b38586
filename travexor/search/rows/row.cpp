/*
 * Implements the operations common to both row kinds on top of the virtual `slot` and `for_each`,
 * and the dense row itself. A dense row stores values by destination, with a presence bit telling
 * real entries from unused room.
 */
#include "travexor/search/rows/row.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace kovu::Detail {

void Row::insert(uint32_t destination, const double* values) {
  std::copy_n(values, attribute_count_, slot(destination));
}

void Row::set_values(std::span<const uint32_t> destinations, const CostLists& costs, uint32_t column_limit) {
  for (size_t i = 0; i < destinations.size(); ++i) {
    // Skipped before `slot`, which in a dense row does no range check. A destination listed twice
    // keeps its last values.
    if (destinations[i] >= column_limit) continue;
    double* values = slot(destinations[i]);
    for (uint32_t attribute = 0; attribute < attribute_count_; ++attribute) values[attribute] = costs[attribute][i];
  }
}

void Row::copy_to(Row& other) const {
  for_each([&](uint32_t destination, const double* values) { other.insert(destination, values); });
}

double Row::min_value(uint32_t attribute) const {
  double least = std::numeric_limits<double>::infinity();
  for_each([&](uint32_t, const double* values) { least = std::min(least, values[attribute]); });
  return least;
}

Contiguous_row::Contiguous_row(uint32_t attribute_count, std::pmr::memory_resource* resource, uint32_t column_capacity)
    : Row(attribute_count), values_(resource) {
  if (attribute_count == 0) throw std::invalid_argument("attr_count is zero");
  if (column_capacity == 0) throw std::invalid_argument("col_capacity is zero");
  grow(column_capacity);
}

const double* Contiguous_row::find(uint32_t destination) const {
  // The destination must be below the row's capacity. With 2 attributes, destination 3 has its
  // values at 6 and 7.
  return present_[destination] ? &values_[size_t{destination} * attribute_count_] : nullptr;
}

void Contiguous_row::for_each(const Visitor& visit) const {
  for (uint32_t destination = 0; destination < extent_; ++destination) {
    if (const double* values = find(destination)) visit(destination, values);
  }
}

// Never shrinks. Existing entries keep their index, as it depends on the attribute count and not
// on the capacity.
void Contiguous_row::grow(uint32_t column_capacity) {
  if (column_capacity <= present_.size()) return;
  const size_t value_count = size_t{column_capacity} * attribute_count_;
  values_.reserve(value_count);
  values_.resize(value_count);
  present_.resize(column_capacity);
}

double* Contiguous_row::slot(uint32_t destination) {
  // Has to read the bit before it is set, so that replacing an entry does not count it again.
  size_ += !present_[destination];
  present_[destination] = true;
  // Lets `for_each` stop after the highest destination instead of scanning the whole capacity.
  extent_ = std::max(extent_, destination + 1);
  return &values_[size_t{destination} * attribute_count_];
}

}  // namespace kovu::Detail
