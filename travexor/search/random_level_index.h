#pragma once

#include <cstdint>

#include "platform/network/network_types.h"
#include "travexor/base/skip_list.h"
#include "travexor/search/paged_bit_set.h"

namespace kovu {

/// Marks on junctions and edges. Most are plain and take a bit; the few that carry a value lie in an ordered list.
class RandomLevelIndex {
 public:
  /// Element numbers must be below these counts.
  RandomLevelIndex(size_t junction_count, size_t edge_count) : junctions_(junction_count), edges_(edge_count) {}

  /// The value 0 makes a plain mark.
  void Mark(uint32_t element, ElementType kind, uint32_t value = 0) {
    if (value != 0) {
      valued_.Insert({element, value, kind});
    } else if (kind != ElementType::kTurn) {
      (kind == ElementType::kJunction ? junctions_ : edges_).Set(element);
    }
  }

  bool IsMarked(uint32_t element, ElementType kind, uint32_t value = 0) {
    if (value != 0) return valued_.find(Entry{element, value, kind}) != valued_.end();
    return kind != ElementType::kTurn && (kind == ElementType::kJunction ? junctions_ : edges_).Test(element);
  }

  /// All marks but the plain ones on junctions.
  int64_t EdgeMarkCount() const { return edges_.count() + static_cast<int64_t>(valued_.size()); }

  void Clear() {
    junctions_.Clear();
    edges_.Clear();
    valued_.Clear();
  }

 private:
  struct Entry {
    uint32_t element;
    uint32_t value;
    ElementType kind;

    auto operator<=>(const Entry&) const = default;
  };

  PagedBitSet junctions_;
  PagedBitSet edges_;
  SkipList<Entry> valued_;
};

}  // namespace kovu
