#pragma once

// The surface of one facility: a line along every reached piece with the accumulated cost as height, raised ground
// where others reached, and a frame above the cutoff around everything, so that contours at the breaks close.

#include <span>

#include "platform/geometry/envelope.h"
#include "travexor/solvers/service_area/allocation/minimum_impedance.h"
#include "travexor/solvers/service_area/allocation/traversal_edge_record.h"

namespace kovu {
class Tin;
class TrackCancel;
}  // namespace kovu

namespace kovu::allocation {

struct PopulationSettings {
  TravelDirection direction = TravelDirection::kFromFacility;
  double cutoff = 0;        ///< The largest accumulated cost of the traversed edges.
  double surface_step = 0;  ///< Map units.
  /// No trimming at all: a piece that ends at the cutoff gets a raised node just past its end.
  bool untrimmed = false;
  TrackCancel* track_cancel = nullptr;
};

/// Enters each piece as a straight line between its end points, pulled in by four steps at each end unless it ends at
/// the cutoff. Pieces too short to pull in, of no source, or with an end not known are left out. E_ABORT on cancel.
void AddPieceLines(Tin& surface, std::span<const TraversalEdgeRecord> pieces, const PopulationSettings& settings);

/// Raises the ground along the pieces of other facilities that lie wholly in `extent`, to 1.1 times the cutoff, so
/// that the facility's polygons stop short of what the others reach.
void AddOtherFacilitiesPieces(Tin& surface, std::span<const TraversalEdgeRecord> all_pieces, int32_t facility_id,
                              const Envelope& extent, const PopulationSettings& settings);

/// Nodes at 1.2 times the cutoff along the data's outline, buffered by a hundredth of its size and three trim
/// distances. Returns false when the surface has no outline.
bool AddSurfaceFrame(Tin& surface, double cutoff, double trim_map_units);
/// The fallback: eight nodes at twice the cutoff around the data's extent, widened by its own size when there are
/// fewer than 100 pieces, else by a fiftieth.
void AddSurfaceExtentFrame(Tin& surface, double cutoff, size_t piece_count);

}  // namespace kovu::allocation
