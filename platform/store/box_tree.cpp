#include "platform/store/box_tree.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <vector>

#include "platform/framework/usable_cpus.h"

namespace kovu {
namespace {

constexpr float kLargest = std::numeric_limits<float>::max();

float RoundedUp(double value) {
  const auto rounded = static_cast<float>(std::clamp<double>(value, -kLargest, kLargest));
  return rounded < value ? std::nextafter(rounded, kLargest) : rounded;
}

/// More boxes than this are sorted on several threads.
constexpr size_t kBoxesToSortOnThreads = 100'000;
constexpr unsigned kMostSortingThreads = 8;

float CentreX(const Box& box) { return box.xmin + box.xmax; }
float CentreY(const Box& box) { return box.ymin + box.ymax; }

/// Runs the task for each of 0 .. count - 1, on as many threads; on this one those whose thread cannot start, as under
/// a tight memory limit.
template <class Task>
void OnThreads(size_t count, const Task& task) {
  std::vector<std::future<void>> others;
  for (size_t k = 1; k < count; ++k) others.push_back(std::async(std::launch::async | std::launch::deferred, task, k));
  task(0);
  for (std::future<void>& other : others) other.get();
}

/// Sorts by x in runs of one per thread, merged in pairs. Equal keys go by ID, which makes the order one and the same
/// however the boxes are split.
void SortByXOnThreads(std::span<Box> boxes, size_t threads) {
  const auto before = [](const Box& a, const Box& b) {
    const float ka = CentreX(a);
    const float kb = CentreX(b);
    return ka < kb || (ka == kb && a.id < b.id);
  };
  std::vector<size_t> bounds;
  for (size_t k = 0; k <= threads; ++k) bounds.push_back(boxes.size() * k / threads);
  OnThreads(threads, [&](size_t k) { std::sort(boxes.begin() + bounds[k], boxes.begin() + bounds[k + 1], before); });
  std::vector<Box> merged(boxes.size());
  std::span<Box> from = boxes;
  std::span<Box> to = merged;
  for (size_t width = 1; width < threads; width *= 2) {
    const size_t pairs = (threads + 2 * width - 1) / (2 * width);
    OnThreads(pairs, [&](size_t pair) {
      const size_t first = bounds[2 * width * pair];
      const size_t middle = bounds[std::min(2 * width * pair + width, threads)];
      const size_t last = bounds[std::min(2 * width * (pair + 1), threads)];
      std::merge(from.begin() + first, from.begin() + middle, from.begin() + middle, from.begin() + last,
                 to.begin() + first, before);
    });
    std::swap(from, to);
  }
  if (from.data() != boxes.data()) std::ranges::copy(from, boxes.begin());
}

/// Orders the boxes so that each run of `capacity` is a compact tile: strips by x, and each strip by y.
void SortIntoTiles(std::span<Box> boxes, size_t capacity) {
  const double nodes = std::ceil(static_cast<double>(boxes.size()) / static_cast<double>(capacity));
  const size_t strip = static_cast<size_t>(std::ceil(std::sqrt(nodes))) * capacity;
  const bool many = boxes.size() >= kBoxesToSortOnThreads;
  const size_t threads = many ? std::min(UsableCpuCount(), kMostSortingThreads) : 1;
  if (many) {
    SortByXOnThreads(boxes, threads);
  } else {
    std::ranges::sort(boxes, {}, CentreX);
  }
  // Thread k sorts the strips k, k + threads, ... Each strip is sorted alone, so the order is the same on any number of
  // threads.
  OnThreads(threads, [&](size_t k) {
    for (size_t first = k * strip; first < boxes.size(); first += threads * strip) {
      std::ranges::sort(boxes.subspan(first, std::min(strip, boxes.size() - first)), {}, CentreY);
    }
  });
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
      parents.push_back(Bounds(level, node));
    }
    levels_.push_back(std::move(parents));
  }
}

std::span<const Box> BoxTree::Node(size_t level, size_t node) const {
  const auto rest = std::span(levels_[level]).subspan(node * capacity_);
  return rest.first(std::min(capacity_, rest.size()));
}

Box BoxTree::Bounds(size_t level, size_t node) const { return Union(static_cast<int64_t>(node), Node(level, node)); }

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
