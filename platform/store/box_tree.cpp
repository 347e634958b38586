#include "platform/store/box_tree.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <thread>
#include <vector>

namespace kovu {
namespace {

constexpr float kLargest = std::numeric_limits<float>::max();

float RoundedUp(double value) {
  const auto rounded = static_cast<float>(std::clamp<double>(value, -kLargest, kLargest));
  return rounded < value ? std::nextafter(rounded, kLargest) : rounded;
}

/// The strips of more boxes than this are sorted on several threads. Each strip is sorted alone, so the order is the
/// same on any number of them.
constexpr size_t kBoxesToSortOnThreads = 100'000;
constexpr unsigned kMostSortingThreads = 8;

/// Orders the boxes so that each run of `capacity` is a compact tile: strips by x, and each strip by y.
void SortIntoTiles(std::span<Box> boxes, size_t capacity) {
  const double nodes = std::ceil(static_cast<double>(boxes.size()) / static_cast<double>(capacity));
  const size_t strip = static_cast<size_t>(std::ceil(std::sqrt(nodes))) * capacity;
  std::ranges::sort(boxes, {}, [](const Box& box) { return box.xmin + box.xmax; });
  const size_t threads = boxes.size() < kBoxesToSortOnThreads
                             ? 1
                             : std::clamp(std::thread::hardware_concurrency(), 1u, kMostSortingThreads);
  // Thread k sorts the strips k, k + threads, ...
  const auto sort_strips = [&](size_t k) {
    for (size_t first = k * strip; first < boxes.size(); first += threads * strip) {
      std::ranges::sort(boxes.subspan(first, std::min(strip, boxes.size() - first)), {},
                        [](const Box& box) { return box.ymin + box.ymax; });
    }
  };
  std::vector<std::future<void>> others;
  for (size_t k = 1; k < threads; ++k) others.push_back(std::async(std::launch::async, sort_strips, k));
  sort_strips(0);
  for (std::future<void>& other : others) other.get();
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
