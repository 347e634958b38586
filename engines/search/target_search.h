#pragma once

#include <vector>

#include "engines/search/search_tree.h"

namespace kovu::rz {

/// How a search reached one target.
struct Arrival {
  /// Of the path alone, without the added costs of its ends.
  Price price = blocked;
  /// The last label on the way; kNoIndex when the path is `stretch` alone.
  Label_index label = kNoIndex;
  /// The target's end of the path, cut short where the root lies on the same stretch.
  Endpoint end{};
  /// Which of the roots the path leaves from, when it has no label.
  uint32_t root_location = 0;
};

/// Finds the nearest of many targets, and searches no further than it takes to know them.
class Target_search {
 public:
  struct Hit {
    uint32_t target;
    /// With the added costs of both ends.
    double cost;
  };
  /// What the roots ask for.
  struct Limits {
    double cutoff = infinity;
    int32_t count = all_targets;
    double added_cost = 0;
  };

  /// The tree must outlive this object. It decides whether the targets are destinations or origins.
  explicit Target_search(Search_tree& tree) : tree_(tree) {}

  Search_tree& tree() const { return tree_; }
  void set_targets(std::span<const Search_location> targets);

  /// The targets within the limits and their own cutoffs, by cost and then by index. Good until the next search.
  const std::vector<Hit>& search(std::span<const Search_location> roots, const Limits& limits);
  const Arrival& arrival_at(uint32_t target) const { return arrivals_[target]; }

 private:
  std::span<const Endpoint> ends_at(JunctionIndex junction) const;
  void reach_along_root_arcs(std::span<const Endpoint> roots);
  void reach_from(Label_index index);
  void offer(const Arrival& arrival);
  void accept_next_target();
  bool nothing_left_within_limit();

  Search_tree& tree_;
  std::vector<Search_location> targets_;
  /// Sorted by junction.
  std::vector<Endpoint> ends_;
  /// By junction. Asked for every label, and small enough to stay in the cache.
  std::vector<bool> has_ends_;
  size_t located_count_ = 0;

  Limits limits_;
  /// The cutoff, or the cost of the worst hit once there are enough.
  double cost_limit_ = infinity;
  size_t steps_until_scan_ = 0;
  std::vector<Arrival> arrivals_;
  std::vector<uint32_t> reached_;
  size_t settled_count_ = 0;
  Min_heap waiting_;
  /// A heap with the worst on top while the search runs.
  std::vector<Hit> hits_;
};

}  // namespace kovu::rz
