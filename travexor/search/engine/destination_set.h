#pragma once

#include <array>
#include <vector>

#include "travexor/search/engine/entry_index.h"
#include "travexor/search/engine/location_groups.h"

namespace kovu::astar {

/// What the searches look for in place of the destinations themselves: one for all at the same place, and for those
/// spread over an edge the first on each side. It has their largest target count and cutoff, and no added cost.
struct CanonicalDestination : SearchLocation {
  /// The destination that lies exactly here.
  const SearchLocation* representative = nullptr;
  /// The one for the other side of the edge, if any.
  uint32_t other_side = kNoIndex;
  /// Whether all destinations of this side allow the other too.
  bool is_paired = false;
  double largest_added_cost = 0;

  /// For each level, the least by which meeting it exceeds the cost of a record on that level or above.
  ByLevel<double> approach_bounds;
  /// The level on which the search from it ended, and the cost at which that ran out of records, if it did.
  int32_t exit_level = 0;
  double exhausted_cost = kNoCost;
};

/// The canonical destinations of a run, and the entries by which the searches from origins meet them.
class DestinationSet {
 public:
  /// The canonical destinations that stand for one destination; kNoIndex for none.
  struct Standins {
    /// The one at its very place, or else one for each side that it allows.
    uint32_t CanonicalIndex = kNoIndex;
    uint32_t AlongCanonicalIndex = kNoIndex;
    uint32_t AgainstCanonicalIndex = kNoIndex;

    uint32_t On(EdgeDirection side) const {
      return side == EdgeDirection::kAlong ? AlongCanonicalIndex : AgainstCanonicalIndex;
    }
  };

  /// After the barrier search.
  explicit DestinationSet(SearchRun& run);

  uint32_t size() const { return static_cast<uint32_t>(canonicals_.size()); }
  CanonicalDestination& operator[](uint32_t index) { return canonicals_[index]; }
  const CanonicalDestination& operator[](uint32_t index) const { return canonicals_[index]; }
  const Standins& StandinsOf(size_t destination) const { return standins_[destination]; }

  EntryIndex& entries() { return entries_; }
  const EntryIndex& entries() const { return entries_; }
  double MaxDestinationCutoff() const { return max_cutoff_; }

  /// Notes that a record on the arc can meet the destination for this much more.
  void LowerApproachBounds(uint32_t index, Arc arc, double remaining_cost);

 private:
  uint32_t AddCanonical(const SearchLocation& place, const SearchLocation& representative,
                        const LocationGroup& members);
  void AddMixedGroup(const LocationGroup& group);
  void IndexCanonicalDestination(uint32_t index, const CostEvaluator& evaluator);
  Standins& StandinsOf(const SearchLocation* destination) { return standins_[destination - run_.destinations.data()]; }

  SearchRun& run_;
  std::vector<CanonicalDestination> canonicals_;
  std::vector<Standins> standins_;
  EntryIndex entries_;
  double max_cutoff_ = 0;
};

}  // namespace kovu::astar
