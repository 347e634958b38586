#pragma once

// Thinning of contour polygons, whose vertices crowd where a contour runs through thin triangles. Both passes read a
// polygon as one sequence of vertices, all its parts in order, and build a new one-part polygon of the vertices they
// keep; the caller simplifies it. A polygon of fewer than 20 vertices, or a distance no greater than the least piece
// length, comes back as it is.

#include "platform/geometry/geometry.h"

namespace kovu::sa {

struct ThinningFrame {
  double min_piece_length = 0;
  /// Map units are degrees: distances are measured on the sphere, in metres, and the distance given is converted.
  bool geographic = false;
};

/// Drops spikes (angles of at most 5 degrees) and vertices whose neighbours lie within `distance` of each other.
Ref<Geometry> ThinVerticesByAngle(const Ref<Geometry>& polygon, double distance, const ThinningFrame& frame);

/// Cuts loops of up to ten vertices that come back within `distance` of where they left. Planar distances.
Ref<Geometry> CutVertexLoops(const Ref<Geometry>& polygon, double distance, const ThinningFrame& frame);

/// Metres between two places given in degrees, on a sphere of radius 6378137.
double GreatCircleDistance(const Vertex& a, const Vertex& b);

}  // namespace kovu::sa
