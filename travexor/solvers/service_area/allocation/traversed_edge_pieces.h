#pragma once

// The traversed pieces of each Edges row of a traversal result, for writing service-area lines: their positions
// along the source edge and the accumulated cost at both ends.

#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/envelope.h"
#include "travexor/solvers/service_area/allocation/edge_cache.h"
#include "travexor/solvers/service_area/allocation/traversal_reading.h"

namespace kovu::allocation {

struct EdgePiece {
  double from_position = 0;
  double to_position = 0;
  double from_cost = 0;
  double to_cost = 0;
};

class TraversedEdgePieces {
 public:
  /// Reads the result's edges, each piece as its row gives it. A result without edge rows adds the warning "No edges
  /// were traversed." and fails with 0x8004513A. `trim_metres` widens the extent of everything reached.
  TraversedEdgePieces(RZTraversalResult& result, const TraversalFields& fields, std::vector<std::wstring>& warnings,
                      double trim_metres = 100);

  /// The junctions' extent, widened by the trim distance and a fortieth.
  const Envelope& Extent() const { return extent_; }
  /// The first piece of the row, if any.
  std::optional<EdgePiece> Find(int32_t object_id) const;
  size_t Count(int32_t object_id) const { return PiecesOf(object_id).size(); }
  /// E_INVALIDARG beyond the count.
  EdgePiece Get(int32_t object_id, size_t index) const;

 private:
  std::span<const TraversalEdgeRecord> PiecesOf(int32_t object_id) const;

  std::vector<TraversalEdgeRecord> pieces_;  ///< Sorted by ObjectID.
  Envelope extent_;
};

}  // namespace kovu::allocation
