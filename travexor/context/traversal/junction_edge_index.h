#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kovu {

/// The edge rows of a traversal result by the junction row at one of their ends.
class JunctionEdgeIndex {
 public:
  struct Entry {
    int32_t junction;
    int32_t edge;
    int32_t far_junction;  ///< -1 when the edge has none.
  };

  explicit JunctionEdgeIndex(std::vector<Entry> entries) : entries_(std::move(entries)) {
    std::erase_if(entries_, [](const Entry& entry) { return entry.junction == -1; });
    std::ranges::stable_sort(entries_, {}, &Entry::junction);
  }

  auto EdgesAt(int32_t junction) const { return std::ranges::equal_range(entries_, junction, {}, &Entry::junction); }

 private:
  std::vector<Entry> entries_;
};

}  // namespace kovu
