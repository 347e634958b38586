#pragma once

// Exclusive polygons stop where another facility's reach begins. Where the networks of two facilities meet, the
// triangulation joins them with long thin triangles across which the contours would bulge; the preparation walks the
// unreached ground, finds the places where the facility's network touches another's, and closes each gap between two
// such places with a line along the facility's side, or with points that pull the surface down toward it where a line
// would cross the other facility's.

namespace kovu {
class Tin;
}

namespace kovu::allocation {

struct ExclusiveSettings {
  double surface_step = 0;  ///< Map units.
  double metre_step = 0;    ///< One metre in map units.
  double cutoff = 0;        ///< Other facilities' pieces lie at 1.1 times it, unreached ground at 1.2 times.
};

void PrepareExclusivePolygonSurface(Tin& surface, const ExclusiveSettings& settings);

}  // namespace kovu::allocation
