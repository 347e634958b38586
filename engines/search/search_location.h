#pragma once

#include <limits>

#include "platform/framework/amount.h"
#include "platform/network/graph.h"

namespace kovu::rz {
namespace tn {

/// A point on an edge in one direction; the fraction runs in that direction.
struct Edge_position {
  Arc arc = kNoIndex;
  double fraction = 0;
};

/// A junction, a point on an edge, or neither for a place that is not on the network.
struct Network_position {
  JunctionIndex junction = kNoIndex;
  /// On the arc that runs along the digitized direction.
  Edge_position edge;

  bool is_located() const { return junction != kNoIndex || edge.arc != kNoIndex; }
};

/// A place on a source feature. The position is a fraction of the feature's length and is not read for a junction.
struct Source_object_position {
  int32_t source_id = -1;
  int64_t object_id = -1;
  double position = 0;
};

}  // namespace tn

/// The side of the vehicle that a location must lie on. Within one leg, no_u_turn is the same as either_side.
enum class Curb_approach : int32_t { either_side = 0, right_side = 1, left_side = 2, no_u_turn = 3 };

/// Whether a vehicle that travels along, or against, the digitized direction has the location on the required side.
constexpr bool can_approach(Curb_approach curb, bool on_right_side, bool along) {
  if (curb != Curb_approach::right_side && curb != Curb_approach::left_side) return true;
  return (curb == Curb_approach::right_side) == (on_right_side == along);
}

inline constexpr double infinity = std::numeric_limits<double>::infinity();
inline constexpr int32_t all_targets = std::numeric_limits<int32_t>::max();
/// The cutoff that limits nothing.
inline constexpr ImpedanceUnits no_cutoff{infinity};

/// An origin or a destination. One that is not located reaches nothing and is never reached.
struct Search_location {
  tn::Network_position position;
  /// Of the edge, seen along its digitized direction.
  bool on_right_side = true;
  Curb_approach curb_approach = Curb_approach::either_side;
  /// The largest impedance of a pair that it is part of. Rt_search reads none of these three.
  ImpedanceUnits cutoff = no_cutoff;
  /// How many of the nearest to find, for an incident or an origin.
  int32_t target_count = all_targets;
  /// Added to the impedance of every pair that it is part of. Not negative.
  ImpedanceUnits added_cost;
};

}  // namespace kovu::rz
