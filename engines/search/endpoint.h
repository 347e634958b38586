#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "engines/search/search_location.h"
#include "platform/network/barriers.h"

namespace kovu::rz {

/// One way in which a path can start or end at a location: its junction, or its edge in a direction that the curb
/// approach allows.
struct Endpoint {
  uint32_t location;
  /// The location's junction; on an edge, the next junction after an origin or the last one before a destination.
  JunctionIndex junction;
  /// kNoIndex at a junction.
  Arc arc = kNoIndex;
  /// What lies between the location and `junction`.
  Stretch stretch;
};

enum class Role { origin, destination };

/// Throws Err for a position that the graph does not have.
std::vector<Endpoint> endpoints_of(const Graph& graph, std::span<const Search_location> locations, Role role);

/// Fractions of an edge this close are one place: a point read from files in two coordinate systems can land on either
/// side of itself, some 1e-13 of its street apart.
inline constexpr double kSamePlaceOnEdge = 1e-9;

/// Whether the destination lies ahead of the origin on the same arc, or at it, and the stretch between them if so.
inline std::optional<Stretch> stretch_between(const Endpoint& origin, const Endpoint& destination) {
  if (origin.arc == kNoIndex || origin.arc != destination.arc ||
      origin.stretch.from > destination.stretch.to + kSamePlaceOnEdge)
    return {};
  return Stretch{origin.stretch.from, std::max(origin.stretch.from, destination.stretch.to)};
}

}  // namespace kovu::rz
