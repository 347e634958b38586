#include "travexor/routeindex/search_frontier.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace kovu::RouteIndex {

namespace {

size_t NodeCountFor(size_t leaves) {
  if (leaves <= 1) return 1;
  if (leaves == 2) return 3;
  size_t levels = 0;
  while ((size_t{1} << levels) < leaves) ++levels;
  size_t count = 2;
  for (size_t i = 1; i < levels; ++i) {
    if (count > 0x3FFFFFFF) throw std::length_error("The segment tree has too many leaves");
    count *= 2;
  }
  return 2 * count - 1;
}

}  // namespace

void MaxSegmentTree::Init(size_t leaves, double value) {
  nodes_.clear();
  leaves_ = leaves;
  if (leaves == 0) return;
  nodes_.assign(NodeCountFor(leaves), 0.0);
  if (value != 0.0) {
    for (size_t leaf = 0; leaf < leaves; ++leaf) Update(leaf, value);
  }
}

void MaxSegmentTree::Update(size_t leaf, double value) {
  // Down to the leaf as the tree was built, then up again while the largest below a node changes.
  std::array<size_t, 64> path;
  size_t depth = 0;
  size_t node = 0;
  size_t low = 0;
  size_t high = leaves_ - 1;
  while (low != high) {
    path[depth++] = node;
    const size_t middle = low + (high - low) / 2;
    if (leaf <= middle) {
      node = 2 * node + 1;
      high = middle;
    } else {
      node = 2 * node + 2;
      low = middle + 1;
    }
  }
  nodes_[node] = value;
  while (depth > 0) {
    node = path[--depth];
    const double largest = std::max(nodes_[2 * node + 1], nodes_[2 * node + 2]);
    if (nodes_[node] == largest) return;
    nodes_[node] = largest;
  }
}

void MaxSegmentTree::Assign(std::span<const double> values) {
  Init(values.size(), 0.0);
  if (!values.empty()) Build(0, 0, values.size() - 1, values);
}

void MaxSegmentTree::Build(size_t node, size_t low, size_t high, std::span<const double> values) {
  if (low == high) {
    nodes_[node] = values[low];
    return;
  }
  const size_t middle = low + (high - low) / 2;
  Build(2 * node + 1, low, middle, values);
  Build(2 * node + 2, middle + 1, high, values);
  nodes_[node] = std::max(nodes_[2 * node + 1], nodes_[2 * node + 2]);
}

double MaxSegmentTree::Max() const {
  if (leaves_ == 0) throw std::logic_error("Query an empty segment tree is an undefined behavior!\n");
  return nodes_[0];
}

uint32_t FindKthBestDestination(const CostMatrix& impedances, size_t origin, size_t k) {
  std::vector<std::pair<double, uint32_t>> kept;
  kept.reserve(k);
  const auto by_impedance = [](const auto& a, const auto& b) { return a.first < b.first; };
  for (uint32_t destination = 0; destination < impedances.columns; ++destination) {
    const double value = impedances.At(origin, destination);
    if (kept.size() < k) {
      kept.emplace_back(value, destination);
      std::ranges::push_heap(kept, by_impedance);
    } else if (kept.front().first > value) {
      std::ranges::pop_heap(kept, by_impedance);
      kept.back() = {value, destination};
      std::ranges::push_heap(kept, by_impedance);
    }
  }
  return kept.empty() ? 0 : kept.front().second;
}

int CompareFacilityCosts(const FacilityCost& a, const FacilityCost& b) {
  if (a.cost != b.cost) return a.cost < b.cost ? -1 : 1;
  if (a.facility != b.facility) return a.facility < b.facility ? -1 : 1;
  return 0;
}

}  // namespace kovu::RouteIndex
