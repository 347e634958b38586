#pragma once

// Trimming: a polygon may reach no farther than the trim distance from a reached edge where no other reached edge is
// near. Between a reached edge and unreached ground the triangles are large, and the contour at the largest break
// would run far into them; so along every reached edge that borders the unreached ground, points and lines valued just
// above the cutoff are placed a little more than the trim distance away.

#include "platform/geometry/envelope.h"

namespace kovu {
class Tin;
}

namespace kovu::allocation {

struct TrimSettings {
  double trim_map_units = 0;   ///< 0: no trimming.
  double resolution_step = 0;  ///< Twice the data's resolution: shorter is insignificant.
  double cutoff = 0;
  bool exclusive = false;  ///< Other facilities' edges lie in the surface at 1.1 times the cutoff.
  Envelope facility_extent;
};

void TrimPolygonDataStructure(Tin& surface, const TrimSettings& settings);

/// The height of a trim location beside an edge of height `z`: a twentieth of the way beyond the cutoff, and a
/// hundredth above it where that would come too close.
double TrimValue(double z, double cutoff);

}  // namespace kovu::allocation
