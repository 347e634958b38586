/*
 * Works through the forest in rounds: it lists the nodes that may absorb their leaves, then grows
 * each of them. Growing either merges all leaves into the centre or cuts off one part as a route,
 * and a centre left without links becomes a route itself. The nodes point at each other inside the
 * caller's span, so they must stay in place during the run.
 */
#include "travexor/vrp/clustering/cluster_agglomeration.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace VRP::General {
namespace {

using Link = Cluster_node::Link;

/// The weight that ties a node to its leaves, if it may absorb them now: it has at most one other neighbour.
/// Of two nodes that have only each other, the one with the lower ID absorbs.
std::optional<double> leaf_weight(const Cluster_node& node) {
  double weight = 0;
  int inner_neighbors = 0;
  for (const Link& link : node.tree_links) {
    if (link.node->is_leaf()) {
      weight += link.weight;
    } else {
      ++inner_neighbors;
    }
  }
  // A node without links has nothing to absorb, and front() below needs at least one link.
  if (node.tree_links.empty()) return std::nullopt;
  const bool ready =
      node.is_leaf() ? inner_neighbors == 0 && node.id < node.tree_links.front().node->id : inner_neighbors <= 1;
  return ready ? std::optional(weight) : std::nullopt;
}

void remove_link(Cluster_node& from, const Cluster_node& to) {
  std::erase_if(from.tree_links, [&](const Link& link) { return link.node == &to; });
}

/// Takes a branch out of every cluster that it had been merged into.
void detach_from_ancestors(const Cluster_node& branch) {
  for (Cluster_node* ancestor = branch.parent.node; ancestor != nullptr; ancestor = ancestor->parent.node) {
    const auto first = std::ranges::find(ancestor->merged, &branch);
    // The merged list holds a branch directly followed by its own merged nodes, so one block goes.
    // If 7 had absorbed 9, taking 7 out of {5, 7, 9, 4} leaves {5, 4}.
    ancestor->merged.erase(first, first + 1 + std::ssize(branch.merged));
    ancestor->load = ancestor->load - branch.load;
    // The old tour still visits the branch; an empty estimate makes the next user compute a new
    // one.
    ancestor->estimate = {};
  }
}

class Agglomeration {
 public:
  Agglomeration(Cluster_estimator& estimator, std::span<Cluster_node> nodes, Cluster_sequence& sequence)
      : estimator_(estimator), nodes_(nodes), sequence_(sequence) {}

  std::vector<Touching_pair> run() {
    for (auto ready = ready_nodes(); !ready.empty(); ready = ready_nodes()) {
      // A centre that shrinks to a leaf here can be absorbed by a later entry of the same round,
      // because grow() reads the links anew.
      for (const Link& entry : ready) grow(*entry.node);
    }
    return cut_pairs_;
  }

 private:
  /// The nodes that may absorb their leaves, the most tightly tied first.
  std::vector<Link> ready_nodes() const {
    std::vector<Link> ready;
    for (Cluster_node& node : nodes_) {
      if (const std::optional<double> weight = leaf_weight(node)) ready.push_back({&node, *weight});
    }
    // Stable, so equal weights keep the order of the nodes.
    std::ranges::stable_sort(ready, std::greater(), &Link::weight);
    return ready;
  }

  void grow(Cluster_node& centre) {
    std::vector<Cluster_node*> heads{&centre};
    for (const Link& link : centre.tree_links) {
      if (link.node->is_leaf()) heads.push_back(link.node);
    }
    // Never empty: a ready node has at least one leaf, which the choice of a cut relies on.
    const auto leaves = std::span(heads).subspan(1);
    if (std::optional<Cluster_estimate> estimate = estimate_if_fitting(heads)) {
      for (Cluster_node* leaf : leaves) absorb(centre, *leaf);
      centre.estimate = *std::move(estimate);
    } else {
      cut_off(centre, choose_cluster_cut(estimator_, leaves));
    }
    if (centre.tree_links.empty()) {
      estimator_.make_precise(centre);
      centre.rank = next_rank_++;
      emit(centre, centre.estimate.tour);
    }
  }

  std::optional<Cluster_estimate> estimate_if_fitting(Cluster_estimator::Heads heads) {
    const Cluster_limits& limits = estimator_.limits();
    Cluster_load load;
    for (const Cluster_node* head : heads) load = load + head->load;
    if (!limits.can_carry(load)) return std::nullopt;

    Cluster_estimate estimate = estimator_.cheapest_insertion_time(heads);
    // Cheap insertion may overstate the time, so the precise estimate has the last word. With a
    // limit of 480, a cheap 495 is rejected only if the precise time is above 480 too.
    if (estimate.time > limits.max_time) estimate = estimator_.estimate_cluster_time(heads);
    // The test for infinity matters when the limit is itself infinite, as the comparison would
    // then let an unreachable location pass.
    if (std::isinf(estimate.time) || estimate.time > limits.max_time) return std::nullopt;
    return estimate;
  }

  void absorb(Cluster_node& centre, Cluster_node& leaf) {
    // Must come before unlink(), which clears the link that is copied here.
    leaf.parent = leaf.tree_links.front();
    unlink(centre, leaf);
    centre.merged.push_back(&leaf);
    centre.merged.insert(centre.merged.end(), leaf.merged.begin(), leaf.merged.end());
    centre.load = centre.load + leaf.load;
  }

  void cut_off(Cluster_node& centre, const Cluster_cut& cut) {
    if (cut.pair.first != nullptr) cut_pairs_.push_back(cut.pair);
    for (Cluster_node* head : cut.heads) {
      // A head still linked to the centre is a whole leaf. Any other lies deeper inside a leaf,
      // which stays in the tree without it; that head got its rank when it was merged.
      if (centre.links_to(head)) {
        unlink(centre, *head);
      } else {
        detach_from_ancestors(*head);
      }
    }
    emit(*cut.heads.front(), cut.tour);
  }

  void unlink(Cluster_node& centre, Cluster_node& leaf) {
    remove_link(centre, leaf);
    leaf.tree_links.clear();
    leaf.rank = next_rank_++;
  }

  void emit(const Cluster_node& head, std::span<const int32_t> tour) {
    for (const int32_t id : tour) {
      // The search needs the nodes in ascending ID and every ID of the tour among them.
      Cluster_node& node = *std::ranges::lower_bound(nodes_, id, {}, &Cluster_node::id);
      node.cluster = head.id;
      sequence_.insert(sequence_.end(), node.orders.begin(), node.orders.end());
    }
    sequence_.push_back(nullptr);
  }

  Cluster_estimator& estimator_;
  std::span<Cluster_node> nodes_;
  Cluster_sequence& sequence_;
  std::vector<Touching_pair> cut_pairs_;
  int32_t next_rank_ = 0;
};

}  // namespace

std::vector<Touching_pair> agglomerate_clusters(Cluster_estimator& estimator, std::span<Cluster_node> nodes,
                                                Cluster_sequence& sequence) {
  return Agglomeration(estimator, nodes, sequence).run();
}

}  // namespace VRP::General
