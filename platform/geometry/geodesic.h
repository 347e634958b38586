#pragma once

// Distances over the ellipsoid of a spatial reference, in metres. Projected coordinates are taken back to the
// ellipsoid first. In the unknown system there is no ellipsoid, and the answer is the plane's, in map units.

#include "platform/geometry/curve.h"

namespace kovu {

class SpatialReference;

/// Between two places, the short way, across the antimeridian where that is shorter.
double GeodesicDistance(const Vertex& a, const Vertex& b, const SpatialReference& reference);

/// Along the line as it is drawn: in degrees a stretch from 179.9 to -179.9 runs nearly all the way round.
double GeodesicLength(CurveView curve, const SpatialReference& reference);

/// The length that a map reader expects: geodesic in a geographic system, and the plane's, in metres, in a projected
/// one. It needs no projection, so it is cheap.
double LengthInMeters(CurveView curve, const SpatialReference& reference);

}  // namespace kovu
