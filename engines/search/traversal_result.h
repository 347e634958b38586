#pragma once

#include <vector>

#include "platform/framework/amount.h"
#include "platform/network/elements.h"

namespace kovu::rz {

/// The path of one leg. Its elements stay good while the view that was searched lives.
struct Traversal_result {
  struct Element {
    /// The turn feature or implicit turn that the step onto this edge completes, if any.
    Turn turn;
    Edge edge;
    /// The part that is travelled, as fractions in the edge's direction. It may have length zero.
    double from = 0;
    double to = 1;
    bool is_closed_road = false;
  };

  /// Indexes into the origins and destinations that were searched.
  size_t origin = 0;
  size_t destination = 0;
  /// In travel order. Empty when both ends are the same junction.
  std::vector<Element> elements;
  /// The impedance of edges, turns and junctions, those at the ends included. It holds the barriers' adjustments, but
  /// neither avoid and prefer factors nor the locations' added costs.
  ImpedanceUnits cost;
  /// The IDs of the avoid restrictions that the path could not keep clear of, in the view's order.
  std::vector<int32_t> avoided_restrictions;
};

}  // namespace kovu::rz
