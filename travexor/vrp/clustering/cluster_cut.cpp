#include "travexor/vrp/clustering/cluster_cut.h"

#include <array>
#include <cmath>
#include <unordered_map>

namespace VRP::General {
namespace {

/// Pairs of touching nodes under different leaves whose branches one route could carry.
std::vector<Touching_pair> touching_pairs(const Cluster_limits& limits, std::span<Cluster_node* const> leaves) {
  std::vector<Cluster_node*> members;
  std::unordered_map<const Cluster_node*, const Cluster_node*> leaf_of;
  for (Cluster_node* leaf : leaves) {
    members.push_back(leaf);
    members.insert(members.end(), leaf->merged.begin(), leaf->merged.end());
    leaf_of[leaf] = leaf;
    for (const Cluster_node* member : leaf->merged) leaf_of[member] = leaf;
  }
  std::vector<Touching_pair> pairs;
  for (Cluster_node* node : members) {
    for (Cluster_node* neighbor : node->neighbors) {
      const auto other = leaf_of.find(neighbor);
      if (node->id < neighbor->id && other != leaf_of.end() && other->second != leaf_of.at(node) &&
          limits.can_carry(node->load + neighbor->load)) {
        pairs.emplace_back(node, neighbor);
      }
    }
  }
  return pairs;
}

/// On the way from a node up to its leaf, the one that is most loosely tied to what lies above it.
Cluster_node* weakest_link(Cluster_node* node) {
  Cluster_node::Link weakest{node, kInfinity};
  for (; node != nullptr; node = node->parent.node) {
    const double weight = node->parent.node ? node->parent.weight : node->tree_links.front().weight;
    if (weight <= weakest.weight) weakest = {node, weight};
  }
  return weakest.node;
}

/// Keeps the longest part seen. Cheap estimates do until one exceeds the time limit; from then on the best is close
/// to the limit, and only a precise estimate can replace it.
class Cut_search {
 public:
  explicit Cut_search(Cluster_estimator& estimator) : estimator_(estimator), limits_(estimator.limits()) {}

  /// Tries a branch together with ever larger branches above the node that it touches.
  void try_branch(Cluster_node* branch, Cluster_node* touched, const Touching_pair& pair) {
    for (Cluster_node* other = touched; other && limits_.can_carry(branch->load + other->load);
         other = other->parent.node) {
      const std::array heads{branch, other};
      Cluster_estimate estimate = estimator_.cheapest_insertion_time(heads);
      if (needs_precision(estimate.time)) {
        estimate = estimator_.estimate_cluster_time(heads);
        if (estimate.time > limits_.max_time) return;
      }
      if (std::isinf(estimate.time)) return;
      offer(estimate, estimate.precise, {heads.begin(), heads.end()}, pair);
    }
  }

  void try_leaf(Cluster_node* leaf) {
    double time = leaf->estimate.time;
    if (leaf->estimate.precise || leaf->estimate.tour.empty()) {
      const Cluster_estimate cheap = estimator_.cheapest_insertion_time(std::array{leaf});
      time = cheap.time;
      if (leaf->estimate.tour.empty()) leaf->estimate = cheap;
    }
    const bool precise = needs_precision(time);
    if (precise) {
      estimator_.make_precise(*leaf);
      time = leaf->estimate.time;
    }
    offer({time, leaf->estimate.tour}, precise, {leaf}, {});
  }

  const Cluster_cut& best() const { return best_; }

 private:
  bool needs_precision(double cheap_time) const {
    return cheap_time > (best_is_precise_ ? best_time_ : limits_.max_time);
  }

  void offer(const Cluster_estimate& estimate, bool precise, std::vector<Cluster_node*> heads,
             const Touching_pair& pair) {
    const bool first_precise = precise && !best_is_precise_;
    if (!first_precise && estimate.time <= best_time_) return;
    best_ = {std::move(heads), estimate.tour, pair};
    best_time_ = estimate.time;
    best_is_precise_ = precise;
  }

  Cluster_estimator& estimator_;
  const Cluster_limits& limits_;
  Cluster_cut best_;
  double best_time_ = -kInfinity;
  bool best_is_precise_ = false;
};

}  // namespace

Cluster_cut choose_cluster_cut(Cluster_estimator& estimator, std::span<Cluster_node* const> leaves) {
  if (leaves.size() == 1) {
    estimator.make_precise(*leaves.front());
    return {{leaves.front()}, leaves.front()->estimate.tour, {}};
  }
  Cut_search search(estimator);
  for (const Touching_pair& pair : touching_pairs(estimator.limits(), leaves)) {
    search.try_branch(weakest_link(pair.first), pair.second, pair);
    search.try_branch(weakest_link(pair.second), pair.first, pair);
  }
  for (Cluster_node* leaf : leaves) search.try_leaf(leaf);
  return search.best();
}

}  // namespace VRP::General
