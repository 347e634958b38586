#include "platform/store/box_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kovu {
namespace {

constexpr float kLargest = std::numeric_limits<float>::max();

float RoundedUp(double value) {
  const auto rounded = static_cast<float>(std::clamp<double>(value, -kLargest, kLargest));
  return rounded < value ? std::nextafter(rounded, kLargest) : rounded;
}

/// Orders the boxes so that each run of `capacity` is a compact tile: strips by x, and each strip by y.
void SortIntoTiles(std::span<Box> boxes, size_t capacity) {
  const double nodes = std::ceil(static_cast<double>(boxes.size()) / static_cast<double>(capacity));
  const size_t strip = static_cast<size_t>(std::ceil(std::sqrt(nodes))) * capacity;
  std::ranges::sort(boxes, {}, [](const Box& box) { return box.xmin + box.xmax; });
  for (size_t first = 0; first < boxes.size(); first += strip) {
    std::ranges::sort(boxes.subspan(first, std::min(strip, boxes.size() - first)), {},
                      [](const Box& box) { return box.ymin + box.ymax; });
  }
}

Box Union(int64_t id, std::span<const Box> boxes) {
  Box all = boxes.front();
  for (const Box& box : boxes) {
    all = {id, std::min(all.xmin, box.xmin), std::max(all.xmax, box.xmax), std::min(all.ymin, box.ymin),
           std::max(all.ymax, box.ymax)};
  }
  return all;
}

}  // namespace

Box Box::Around(int64_t id, const Envelope& envelope) {
  return {id, -RoundedUp(-envelope.xmin), RoundedUp(envelope.xmax), -RoundedUp(-envelope.ymin),
          RoundedUp(envelope.ymax)};
}

BoxTree::BoxTree(std::vector<Box> rows, size_t node_capacity) : capacity_(node_capacity) {
  levels_.push_back(std::move(rows));
  for (size_t level = 0; NodeCount(level) > 1; ++level) {
    SortIntoTiles(levels_[level], capacity_);
    std::vector<Box> parents;
    for (size_t node = 0; node < NodeCount(level); ++node) {
      parents.push_back(Union(static_cast<int64_t>(node), Node(level, node)));
    }
    levels_.push_back(std::move(parents));
  }
}

std::span<const Box> BoxTree::Node(size_t level, size_t node) const {
  const auto rest = std::span(levels_[level]).subspan(node * capacity_);
  return rest.first(std::min(capacity_, rest.size()));
}

void BoxTree::Search(const Envelope& envelope, size_t level, size_t node, std::vector<int64_t>& ids) const {
  for (const Box& box : Node(level, node)) {
    if (!envelope.Intersects({box.xmin, box.ymin, box.xmax, box.ymax})) continue;
    if (level == 0) {
      ids.push_back(box.id);
    } else {
      Search(envelope, level - 1, static_cast<size_t>(box.id), ids);
    }
  }
}

}  // namespace kovu
