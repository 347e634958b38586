#pragma once

// The area that the surface of one facility must cover, and the spacing of the points entered into it.

#include <optional>
#include <span>

#include "platform/geometry/envelope.h"
#include "travexor/solvers/service_area/allocation/traversal_edge_record.h"

namespace kovu {
class SpatialReference;
}

namespace kovu::allocation {

enum class FacilityExtentSource {
  kJunctions,       ///< The whole Junctions class: pieces carry no facility.
  kFacilityPieces,  ///< The end points of the facility's pieces.
};

struct ExtentSettings {
  FacilityExtentSource source = FacilityExtentSource::kFacilityPieces;
  Envelope junctions_extent;  ///< For `kJunctions`.
  bool exclusive = false;     ///< Polygons of different facilities must not overlap.
  double trim_map_units = 0;
};

/// The extent, grown by the trim distance and a margin; none when no piece of the facility has both ends known.
/// A flat extent (one straight east-west piece) grows by its other side on every side.
std::optional<Envelope> ComputeFacilityExtent(std::span<const TraversalEdgeRecord> pieces, int32_t facility_id,
                                              const ExtentSettings& settings);

/// The envelope that the surface is laid on: the extent, twice as wide and high.
Envelope SurfaceEnvelope(const Envelope& facility_extent);

struct SurfaceSteps {
  double surface = 0;  ///< The finest spacing of entered points, in map units.
  double metre = 0;    ///< One metre in map units.
};

/// The steps for one facility. `resolution_step` is twice the data's resolution; the surface step stays above the
/// noise of coordinates as large as the surface's, and is 5 cm on extents under a kilometre, else a metre.
SurfaceSteps ChooseSurfaceSteps(const Envelope& facility_extent, const SpatialReference* reference,
                                double resolution_step);

}  // namespace kovu::allocation
