#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "platform/network/forward_star.h"

namespace kovu::test {

inline constexpr double kUnreached = std::numeric_limits<double>::infinity();

/// A junction, or a position on an edge's feature with the directions in which it may be left or reached.
struct StarPlace {
  Junction junction;
  Edge edge;  ///< Along the digitized direction.
  double position = 0;
  bool along = true;
  bool against = true;
};

/// A Dijkstra that knows the network only through a forward star, in the star's direction. Gives the least cost to each
/// goal, or kUnreached. `time` is a local OLE date, or 0 for none.
std::vector<double> SearchOverStar(const ForwardStar& star, int32_t impedance_id, const StarPlace& start,
                                   std::span<const StarPlace> goals, double time = 0);

}  // namespace kovu::test
