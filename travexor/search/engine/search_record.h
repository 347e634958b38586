#pragma once

#include <cstdint>
#include <tuple>

#include "platform/network/graph.h"
#include "travexor/search/engine/costs.h"

namespace kovu::astar {

/// One edge of a kept path. A chain runs from the destination towards the origin, and chains share their tails.
struct PathLink {
  Arc arc;  ///< kNoIndex in the path from a junction to itself.
  const PathLink* next;
};

/// An edge that a search has reached. In its pool it is followed by two costs arrays: where it leaves the edge, with
/// the junction there, and where it enters it, after the turn.
struct SearchRecord {
  Arc arc = kNoIndex;
  /// Where the pending turn began; the record's own arc when it begins here.
  Arc pending = kNoIndex;
  /// Where the search leaves the edge; kNoIndex when it cannot.
  JunctionIndex to_junction = kNoIndex;
  uint32_t heap_position = 0;
  /// The fraction at which the search enters the edge.
  double entry_fraction = 0;
  SearchRecord* next_in_bucket = nullptr;
  /// Null also in a search that gives its popped records back at once; see has_previous.
  SearchRecord* previous = nullptr;
  /// Made when a kept path first passes here.
  mutable const PathLink* link = nullptr;
  /// Its number in the record dumps, in the order of making; negated once the record is known to lie on a path.
  mutable int32_t dump_id = 0;
  uint8_t HierLevel = 1;
  /// The level on which the search was when it made the record.
  uint8_t CreationLevel = 1;
  bool has_previous = false;
  /// How often the search came down a level here; the destination stage sets it to 1 once it has kept the record as a
  /// transition, which it does only once.
  uint8_t transitions = 0;

  bool HasJunction() const { return to_junction != kNoIndex; }
  bool IsInsideTurn() const { return pending != kNoIndex && pending != arc; }

  double* end_costs() { return reinterpret_cast<double*>(this + 1); }
  const double* end_costs() const { return reinterpret_cast<const double*>(this + 1); }
  double* start_costs(size_t width) { return end_costs() + width; }
  const double* start_costs(size_t width) const { return end_costs() + width; }
  double Cost() const { return end_costs()[kOrder]; }
  double EndImpedance() const { return end_costs()[kImpedance]; }

  /// The last record before this one that is not inside a pending turn; null for the first of a chain.
  SearchRecord* AnchorRecord() const {
    SearchRecord* anchor = previous;
    while (anchor && anchor->IsInsideTurn()) anchor = anchor->previous;
    return anchor;
  }

  /// Records of one identity have the same future, so only the best of them need be queued.
  auto Identity() const { return std::tuple(arc, pending, entry_fraction, has_previous); }
  /// Decides between records of equal cost.
  auto TieOrder() const { return std::tuple(has_previous, HierLevel, arc, pending, entry_fraction); }
};

}  // namespace kovu::astar
