#pragma once

// Nearness on the ground in map units. On a geographic system a degree of longitude is shorter than one of latitude,
// by the cosine of the latitude, so distances and bearings taken in plain degrees are those of a map stretched east.
// Measured in units north, with a unit east scaled down to its length there, they are those on the ground.

#include "platform/geometry/curve.h"
#include "platform/geometry/envelope.h"

namespace kovu {

class SpatialReference;

/// Degrees in the angular unit of a geographic reference, such as a grad; unchanged for any other and for null.
double DegreesToMapUnits(const SpatialReference* reference, double degrees);

/// The length of a map unit east against one north about `place`: 1 on any system but a geographic one.
double EastScale(const Vertex& place, const SpatialReference& reference);

/// In map units north.
double GroundDistance(const Vertex& a, const Vertex& b, double east_scale);

/// The rectangle that holds the circle of `radius` map units north about `center`.
Envelope GroundEnvelope(const Vertex& center, double radius, double east_scale);

/// The point of `curve` nearest to `point` on the ground, with its distance in map units north. Its fraction and
/// `along` run by the curve's length in map units, as positions on it do.
CurveHit NearestPointOnGround(CurveView curve, const Vertex& point, double east_scale);

}  // namespace kovu
