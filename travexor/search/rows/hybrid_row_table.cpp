/*
 * Keeps a cost matrix by origin and moves each row from hashed to dense storage as it fills.
 * `EnsureCapacity` has to come before `SetRow`, which drops origins and destinations outside the
 * current bounds. Dense rows draw on one pool and hashed rows on the creator's resource, so
 * whatever replaces either must first let go of the rows in it.
 */
#include "travexor/search/rows/hybrid_row_table.h"

#include <algorithm>
#include <stdexcept>

namespace kovu {

HybridRowTable::HybridRowTable(uint32_t attribute_count, std::pmr::memory_resource* upstream)
    : attribute_count_(attribute_count), upstream_(upstream) {
  if (attribute_count == 0) throw std::invalid_argument("attr_count is zero");
  if (!upstream) throw std::invalid_argument("upstream_resource is null");
  Clear();
}

const double* HybridRowTable::Find(uint32_t origin, uint32_t destination) const {
  const Detail::Row* row = RowOf(origin);
  // The bound matters for dense rows, which index their presence bits unchecked.
  return row && destination < column_count_ ? row->find(destination) : nullptr;
}

// `ranking_` is scratch space kept between calls, so calls on one table must not overlap even
// though the method is const.
void HybridRowTable::RankedDestinations(uint32_t origin, uint32_t attribute,
                                        std::vector<uint32_t>& destinations) const {
  if (attribute >= attribute_count_) throw std::out_of_range("attr_index exceeds the number of attributes");
  destinations.clear();
  const Detail::Row* row = RowOf(origin);
  if (!row) return;
  ranking_.clear();
  row->for_each(
      [&](uint32_t destination, const double* values) { ranking_.emplace_back(values[attribute], destination); });
  // Pairs compare by value, then index: (5, 7), (5, 2), (3, 9) yield destinations 9, 2, 7.
  std::ranges::sort(ranking_);
  for (const auto& ranked : ranking_) destinations.push_back(ranked.second);
}

void HybridRowTable::EnsureCapacity(uint32_t row_count, uint32_t column_count) {
  if (column_count > column_capacity_) {
    // Grows by at least half to keep repeated small increases cheap: from 100, a request for 101
    // gives 150 and one for 400 gives 400.
    const uint32_t capacity = std::max(column_count, column_capacity_ + column_capacity_ / 2);
    for (const auto& row : rows_) {
      if (Detail::Contiguous_row* dense = row ? row->as_contiguous() : nullptr) dense->grow(capacity);
    }
    // Set only after every dense row has grown, so if one throws, a repeated call goes through
    // them again.
    column_capacity_ = capacity;
  }
  column_count_ = std::max(column_count_, column_count);
  if (row_count > rows_.size()) rows_.resize(row_count);
}

void HybridRowTable::SetRow(uint32_t origin, std::span<const uint32_t> destinations, const CostLists& costs,
                            bool added) {
  if (origin >= rows_.size() || destinations.empty()) return;
  std::unique_ptr<Detail::Row>& row = rows_[origin];
  const auto given = static_cast<uint32_t>(destinations.size());
  const uint32_t stored = row ? row->size() : 0;
  // With capacity 100, 30 stored and 25 given, added destinations make 55 and turn the row dense
  // at the threshold of 50; otherwise the estimate is 30 and it stays hashed.
  const uint32_t estimate = added ? stored + given : std::max(stored, given);
  if (estimate >= column_capacity_ / 2 && !(row && row->as_contiguous())) {
    std::unique_ptr<Detail::Row> dense = DenseRow(column_capacity_);
    if (row) row->copy_to(*dense);
    row = std::move(dense);
  } else if (row) {
    // Has no effect on a row that is already dense.
    row->reserve(estimate);
  } else {
    row = creator_->create_row(given);
  }
  row->set_values(destinations, costs, column_count_);
}

void HybridRowTable::Transpose() {
  // The first pass counts entries per column, so that each new row gets its kind and size before
  // anything is inserted.
  std::vector<uint32_t> counts(column_count_);
  for (const auto& row : rows_) {
    if (row) row->for_each([&](uint32_t column, const double*) { ++counts[column]; });
  }
  if (std::ranges::all_of(counts, [](uint32_t count) { return count == 0; })) return Clear();

  const auto old_row_count = static_cast<uint32_t>(rows_.size());
  auto creator = Detail::Hashed_row_creator::Create(attribute_count_, upstream_);
  Rows transposed(column_count_);
  for (uint32_t column = 0; column < column_count_; ++column) {
    const uint32_t count = counts[column];
    if (count > 0)
      transposed[column] = count >= old_row_count / 2 ? DenseRow(old_row_count) : creator->create_row(count);
  }
  for (uint32_t origin = 0; origin < old_row_count; ++origin) {
    if (!rows_[origin]) continue;
    rows_[origin]->for_each([&](uint32_t column, const double* values) { transposed[column]->insert(origin, values); });
  }
  // The old rows are destroyed here, while the old creator still holds their memory; only then may
  // it be replaced. The pool stays, since the new dense rows use it too.
  rows_ = std::move(transposed);
  creator_ = std::move(creator);
  column_count_ = column_capacity_ = old_row_count;
}

void HybridRowTable::Clear() {
  // Rows go first, before the pool and creator that back them are replaced.
  rows_.clear();
  column_count_ = column_capacity_ = 0;
  pool_ = std::make_unique<std::pmr::unsynchronized_pool_resource>(upstream_);
  creator_ = Detail::Hashed_row_creator::Create(attribute_count_, upstream_);
}

std::unique_ptr<Detail::Row> HybridRowTable::DenseRow(uint32_t capacity) {
  return std::make_unique<Detail::Contiguous_row>(attribute_count_, pool_.get(), capacity);
}

}  // namespace kovu
