#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/network/elements.h"
#include "platform/network/graph.h"

namespace kovu::sa {

/// One edge piece that the service-area search has entered, in the direction of travel. Costs are accumulated
/// impedance from the facility; `start_cost` holds at the place where the piece is entered and `end_cost` at `far`.
struct SearchLabel {
  Arc arc = kNoIndex;
  /// Where a turn feature that the label may still complete began; kNoIndex for none.
  Arc pending = kNoIndex;
  /// The junction at the far end, kNoIndex when the piece stops short of it or the junction is closed.
  JunctionIndex to_junction = kNoIndex;
  uint32_t facility = 0;  ///< Index into the run's facilities.
  int32_t rank = 1;       ///< The edge's hierarchy rank; 1 without a hierarchy.
  int32_t predecessor_rank = -1;
  uint32_t sequence = 0;  ///< The route piece that the label belongs to.
  /// Where the accumulated attributes at the start of the piece are kept by the search; 0 for none spent yet.
  uint32_t totals = 0;
  bool seed = false;  ///< Made at a facility's place on the edge.
  /// The piece starts at the junction where the arc begins, so the whole rest of the arc is this label's.
  bool entered_at_end = false;
  double start_cost = 0;
  double end_cost = 0;
  double far = 0;  ///< Fraction along the arc.
  /// The arc of the label that the search went on from; kNoIndex for one that sets out from a facility.
  Arc predecessor = kNoIndex;
  /// The cost at that label's end.
  double predecessor_cost = 0;
  /// Taken from the predecessor onto the arc, if any.
  Turn turn;
};

/// Negative when `a` comes first: cheaper at the far end, then cheaper at the start, then a seed first.
int CompareLabels(const SearchLabel& a, const SearchLabel& b);

/// The open labels of a search, cheapest first by CompareLabels. It holds at most one label per entry of an edge (the
/// arc, the turn in progress and whether it is a seed): a later label for the same entry replaces the held one only
/// when it comes strictly first.
class LabelHeap {
 public:
  enum class Offered { kNotKept, kInserted, kReplaced };

  Offered Offer(const SearchLabel& label);
  bool empty() const { return order_.empty(); }
  size_t size() const { return order_.size(); }
  /// The label that comes first, removed from the heap. The heap must not be empty.
  SearchLabel PopMin();

 private:
  struct Entry {
    Arc arc;
    Arc pending;
    bool seed;
    bool operator==(const Entry&) const = default;
  };
  struct EntryHash {
    size_t operator()(const Entry& e) const {
      return (static_cast<size_t>(e.arc) << 33) ^ (static_cast<size_t>(e.pending) << 1) ^ e.seed;
    }
  };

  bool Before(uint32_t a, uint32_t b) const { return CompareLabels(slots_[a].label, slots_[b].label) < 0; }
  void Place(size_t position, uint32_t slot);
  void SiftUp(size_t position);
  void SiftDown(size_t position);

  struct Slot {
    SearchLabel label;
    uint32_t position = 0;  ///< In `order_`.
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_slots_;
  /// Slot indices in 4-ary heap order: the children of i are 4i + 1 to 4i + 4.
  std::vector<uint32_t> order_;
  std::unordered_map<Entry, uint32_t, EntryHash> slot_of_entry_;
};

}  // namespace kovu::sa
