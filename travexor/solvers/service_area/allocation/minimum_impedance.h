#pragma once

// Where several traversed pieces cover one position of a source edge (one facility reaching it from both ends, or
// several facilities), only the least accumulated cost may reach the surface. These functions cut and drop pieces
// until every position of every source edge is covered by its cheapest piece alone.

#include <vector>

#include "travexor/solvers/service_area/allocation/traversal_edge_record.h"

namespace kovu::allocation {

enum class TravelDirection { kFromFacility, kToFacility };

/// Which part of one piece a second overlaps, and what is left of the second when it gives that part up.
struct PieceOverlap {
  bool overlaps = false;
  double keep_from = 0;  ///< The part of the second piece that it keeps, oriented as it runs; equal ends: nothing.
  double keep_to = 0;
  double low = -1;  ///< The overlap, low <= high.
  double high = -1;
  /// When the first piece lies strictly inside the second, the second's part beyond the overlap, which it keeps too.
  double rest_from = 0;
  double rest_to = 0;
};

/// The cheapest pieces, sorted `BySourceEdge`; `pieces` is left sorted the same way. At equal cost the piece of the
/// smaller facility keeps the overlap.
std::vector<TraversalEdgeRecord> ResolveMinimumImpedancePieces(std::vector<TraversalEdgeRecord>& pieces,
                                                               TravelDirection direction);

/// Resolves the pieces of one source edge in place: marks pieces removed, cuts others, and appends the pieces that a
/// cut at equal cost leaves over.
void ResolveEdgePieceOverlaps(std::vector<TraversalEdgeRecord>& group, TravelDirection direction);

PieceOverlap OverlapOfPieces(const TraversalEdgeRecord& p, const TraversalEdgeRecord& q);
/// Cuts two pieces of opposite directions where their costs meet; false when either is too short to cut.
bool SplitAtEqualCost(TraversalEdgeRecord& p, TraversalEdgeRecord& q, std::vector<TraversalEdgeRecord>& group);
/// The cost along the piece at a position of the source edge, linear between its ends.
double CostAtPosition(const TraversalEdgeRecord& piece, double position);
/// Moves the end points of the piece onto the positions `start` and `end` along its straight line; the positions and
/// costs stay.
void TrimPieceCoordinates(TraversalEdgeRecord& piece, double start, double end);

}  // namespace kovu::allocation
