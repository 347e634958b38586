/*
 * Keeps the maximum of a changing set of numbers in an array-backed binary tree, picks the k-th
 * smallest cost of a matrix row, and orders facility costs. Init or Assign lays out the leaves and
 * fills the parents; Update then repairs one path towards the root, so Max reads a single node.
 * Update needs a leaf below the count last given to Init or Assign.
 */
#include "travexor/routeindex/search_frontier.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace kovu::RouteIndex {

namespace {

// Rounds the leaves up to a power of two so that every parent has two children: 5 leaves take 8
// places, giving 15 nodes and a first_leaf_ of 7.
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
  leaves_ = leaves;
  nodes_.clear();
  if (leaves == 0) return;
  // The leaves lie at the bottom level, from first_leaf_ on; those past the last hold no value.
  const size_t nodes = NodeCountFor(leaves);
  first_leaf_ = nodes / 2;
  nodes_.assign(nodes, -std::numeric_limits<double>::infinity());
  std::fill_n(nodes_.begin() + static_cast<std::ptrdiff_t>(first_leaf_), leaves, value);
  // Runs backwards so that both children are final before their parent reads them.
  for (size_t node = first_leaf_; node-- > 0;) nodes_[node] = std::max(nodes_[2 * node + 1], nodes_[2 * node + 2]);
}

void MaxSegmentTree::Update(size_t leaf, double value) {
  size_t node = first_leaf_ + leaf;
  nodes_[node] = value;
  // Up while the largest below a node changes.
  while (node > 0) {
    node = (node - 1) / 2;
    const double largest = std::max(nodes_[2 * node + 1], nodes_[2 * node + 2]);
    // Ancestors see this subtree only through its maximum: with leaves 4 and 9, raising 4 to 6
    // leaves the root at 9.
    if (nodes_[node] == largest) return;
    nodes_[node] = largest;
  }
}

void MaxSegmentTree::Assign(std::span<const double> values) {
  Init(values.size(), 0.0);
  if (values.empty()) return;
  std::ranges::copy(values, nodes_.begin() + static_cast<std::ptrdiff_t>(first_leaf_));
  for (size_t node = first_leaf_; node-- > 0;) nodes_[node] = std::max(nodes_[2 * node + 1], nodes_[2 * node + 2]);
}

double MaxSegmentTree::Max() const {
  if (leaves_ == 0) throw std::logic_error("Query an empty segment tree is an undefined behavior!\n");
  return nodes_[0];
}

// A max-heap keeps the k smallest values so far, k being at least 1. For 7, 3, 9, 5 and k = 2, 9
// is refused, 5 displaces 7, and the front gives destination 3.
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
  // A row shorter than k gives the destination of its largest value.
  return kept.empty() ? 0 : kept.front().second;
}

int CompareFacilityCosts(const FacilityCost& a, const FacilityCost& b) {
  if (a.cost != b.cost) return a.cost < b.cost ? -1 : 1;
  if (a.facility != b.facility) return a.facility < b.facility ? -1 : 1;
  return 0;
}

}  // namespace kovu::RouteIndex
