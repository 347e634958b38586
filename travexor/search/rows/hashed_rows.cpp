/*
 * Builds sparse rows as flat hash maps from destination to values, in two layouts picked at run
 * time by the attribute count. `CreatorFor` turns that count into a template argument and returns
 * a creator, whose memory resource then feeds each row it makes. Shared lookup and iteration sit
 * in the base template, and the layouts differ only in how `slot` makes room for a new entry.
 */
#include "travexor/search/rows/hashed_rows.h"

#include <array>
#include <boost/unordered/unordered_flat_map.hpp>
#include <utility>

namespace kovu::Detail {
namespace {

constexpr size_t kMostInlineValues = 16;

/// A row over a flat map to `Values`, which is an array or a pointer.
template <class Values>
class Hashed_row : public Row {
 public:
  Hashed_row(uint32_t attribute_count, std::pmr::memory_resource* resource)
      : Row(attribute_count), entries_(Allocator(resource)) {}

  uint32_t size() const override { return static_cast<uint32_t>(entries_.size()); }
  void reserve(uint32_t count) override { entries_.reserve(count); }

  // With inline values the result points into the map itself, so a later insertion that rehashes
  // invalidates it. Separately allocated blocks stay where they are.
  const double* find(uint32_t destination) const override {
    const auto found = entries_.find(destination);
    return found == entries_.end() ? nullptr : &found->second[0];
  }

  void for_each(const Visitor& visit) const override {
    for (const auto& [destination, values] : entries_) visit(destination, &values[0]);
  }

 protected:
  using Allocator = std::pmr::polymorphic_allocator<std::pair<const uint32_t, Values>>;

  boost::unordered_flat_map<uint32_t, Values, boost::hash<uint32_t>, std::equal_to<>, Allocator> entries_;
};

template <size_t N>
class Hashed_values_row final : public Hashed_row<std::array<double, N>> {
 public:
  using Resource = std::pmr::unsynchronized_pool_resource;
  using Hashed_values_row::Hashed_row::Hashed_row;

 private:
  // A new entry starts as zeros. The pointer must be filled before the next call, which may move
  // the arrays.
  double* slot(uint32_t destination) override { return this->entries_[destination].data(); }
};

class Hashed_pointer_row final : public Hashed_row<double*> {
 public:
  using Resource = std::pmr::monotonic_buffer_resource;
  using Hashed_row::Hashed_row;

 private:
  double* slot(uint32_t destination) override {
    if (const auto found = entries_.find(destination); found != entries_.end()) return found->second;
    // The right side is evaluated first, so an allocation that throws leaves no entry with a null
    // pointer behind.
    return entries_[destination] = entries_.get_allocator().allocate_object<double>(attribute_count_);
  }
};

template <class Kind>
class Creator final : public Hashed_row_creator {
 public:
  Creator(uint32_t attribute_count, std::pmr::memory_resource* upstream)
      : attribute_count_(attribute_count), resource_(upstream) {}

  std::unique_ptr<Row> create_row(uint32_t expected_entries) override {
    std::unique_ptr<Row> row = std::make_unique<Kind>(attribute_count_, &resource_);
    row->reserve(expected_entries);
    return row;
  }

 private:
  uint32_t attribute_count_;
  // Shared by all rows of this creator, and destroyed with it.
  typename Kind::Resource resource_;
};

// Counts N up from 1 until it equals the attribute count: 3 stops at the third instantiation with
// arrays of three doubles, while 17 matches none up to 16 and gets pointer rows.
template <size_t N = 1>
std::unique_ptr<Hashed_row_creator> CreatorFor(uint32_t attribute_count, std::pmr::memory_resource* upstream) {
  if constexpr (N > kMostInlineValues) {
    return std::make_unique<Creator<Hashed_pointer_row>>(attribute_count, upstream);
  } else {
    if (attribute_count == N) return std::make_unique<Creator<Hashed_values_row<N>>>(attribute_count, upstream);
    return CreatorFor<N + 1>(attribute_count, upstream);
  }
}

}  // namespace

std::unique_ptr<Hashed_row_creator> Hashed_row_creator::Create(uint32_t attribute_count,
                                                               std::pmr::memory_resource* upstream) {
  return CreatorFor(attribute_count, upstream);
}

}  // namespace kovu::Detail
