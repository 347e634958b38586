#pragma once

#include <cstdint>

#include "platform/network/graph.h"

namespace kovu {

/// How a graph falls apart into pieces that no path joins, whatever the direction of travel and the restrictions.
struct ConnectedParts {
  uint32_t count = 0;          ///< Pieces that hold at least one edge.
  uint32_t largest_edges = 0;  ///< The edges of the largest piece.
  uint32_t edges = 0;          ///< The edges of all pieces.
};

ConnectedParts FindConnectedParts(const Graph& graph);

}  // namespace kovu
