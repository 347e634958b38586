#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/framework/amount.h"
#include "travexor/search/location_record.h"

namespace kovu {

/// The cost of what was not reached, and the bound that limits nothing.
inline constexpr double kNoCost = kNoCutoff;
/// What the search answers for a pair that it did not reach.
inline constexpr ImpedanceUnits kUnreachedCost{kNoCost};

/// An origin or a destination of the classic search: a junction, or a position on an edge.
struct SearchLocation {
  /// The directions of travel in which an edge location may be left or reached. Both hold for a junction.
  bool AlongAllowed = true;
  bool AgainstAllowed = true;
  /// The caller's number, usually the row's object ID: the key of the row indexes, and what the logs show.
  uint32_t LocationID = 0;
  /// How many of the nearest counterparts are wanted. An origin gets no more than that. A destination gets at least its
  /// nearest origins, and the caller picks them out.
  int32_t TargetCount = kAllTargets;
  kovu::ElementType ElementType = kovu::ElementType::kEdge;
  ElementId EID = 0;
  /// In the network's coordinates. The search works them out itself unless it is input-invariant.
  double X = 0;
  double Y = 0;
  /// The fraction of the edge element, in its digitized direction.
  double PercentAlong = 0;
  /// The largest impedance wanted from or to here, added costs included.
  ImpedanceUnits Cutoff{kNoCutoff};
  /// Impedance that the location itself adds to each of its pairs.
  ImpedanceUnits AddedCost;

  bool IsJunction() const { return ElementType == kovu::ElementType::kJunction; }
  bool Allows(EdgeDirection side) const { return side == EdgeDirection::kAlong ? AlongAllowed : AgainstAllowed; }
  /// The position as a fraction in that direction.
  double FractionOn(EdgeDirection side) const {
    return side == EdgeDirection::kAlong ? PercentAlong : 1 - PercentAlong;
  }
};

/// The record must have an element. Its object ID becomes the `LocationID`.
SearchLocation ToSearchLocation(const LocationRecord& record);
std::vector<SearchLocation> ToSearchLocations(std::span<const LocationRecord> records);

}  // namespace kovu
