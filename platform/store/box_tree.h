#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/geometry/envelope.h"

namespace kovu {

/// An envelope rounded outwards to single precision, with the ID of the row or node that it bounds.
struct Box {
  int64_t id = 0;
  float xmin = 0;
  float xmax = 0;
  float ymin = 0;
  float ymax = 0;

  static Box Around(int64_t id, const Envelope& envelope);
};

/// An R-tree packed in one go, level by level, by sort-tile-recursive loading. It does not change.
class BoxTree {
 public:
  BoxTree(std::vector<Box> rows, size_t node_capacity);

  /// Level 0 holds the rows and the last level the entries of the root. Above level 0 a box's ID is the number of the
  /// node that it bounds, one level down.
  size_t LevelCount() const { return levels_.size(); }
  size_t NodeCount(size_t level) const { return (levels_[level].size() + capacity_ - 1) / capacity_; }
  std::span<const Box> Node(size_t level, size_t node) const;
  /// The box around a node's entries, with the node's number in its level as its ID.
  Box Bounds(size_t level, size_t node) const;

  /// Appends the IDs of the rows whose boxes meet the envelope.
  void Search(const Envelope& envelope, std::vector<int64_t>& ids) const { Search(envelope, LevelCount() - 1, 0, ids); }

 private:
  void Search(const Envelope& envelope, size_t level, size_t node, std::vector<int64_t>& ids) const;

  size_t capacity_;
  std::vector<std::vector<Box>> levels_;
};

}  // namespace kovu
