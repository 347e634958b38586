#include "platform/geometry/geodesic.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <geodesic.h>

#include "platform/com/error.h"
#include "platform/geometry/proj_session.h"
#include "platform/geometry/spatial_reference.h"

namespace kovu {
namespace {

const geod_geodesic& EllipsoidOf(const CoordinateSystem& system) {
  thread_local geod_geodesic ellipsoid{};
  if (ellipsoid.a != system.semi_major_axis || ellipsoid.f != system.flattening) {
    geod_init(&ellipsoid, system.semi_major_axis, system.flattening);
  }
  return ellipsoid;
}

double Inverse(const geod_geodesic& ellipsoid, const Vertex& a, const Vertex& b, double degrees) {
  double meters = 0;
  geod_inverse(&ellipsoid, a.y * degrees, a.x * degrees, b.y * degrees, b.x * degrees, &meters, nullptr, nullptr);
  return meters;
}

/// Coordinates read as they are drawn: a stretch that runs further than half way round in longitude, such as one from
/// 179.9 to -179.9 or from 180 to -180, goes that way round, as it is drawn, snapped to and searched, and not the short
/// way back across the antimeridian. It is measured in pieces of at most a degree of longitude along its line, which
/// follow it to 13 parts in a million even beside a pole. A stretch of more than two turns, which no map draws, is cut
/// into as many pieces as one of two turns.
double DrawnLength(const geod_geodesic& ellipsoid, const Vertex& a, const Vertex& b, double degrees) {
  constexpr double kMostPieces = 720;
  const double across = std::abs(b.x - a.x) * degrees;
  if (!(across > 180)) return Inverse(ellipsoid, a, b, degrees);
  const int pieces = static_cast<int>(std::min(std::ceil(across), kMostPieces));
  double meters = 0;
  Vertex from = a;
  for (int piece = 1; piece <= pieces; ++piece) {
    const double share = static_cast<double>(piece) / pieces;
    const Vertex to = piece == pieces ? b : Vertex{a.x + (b.x - a.x) * share, a.y + (b.y - a.y) * share};
    meters += Inverse(ellipsoid, from, to, degrees);
    from = to;
  }
  return meters;
}

enum class Stretches { kAsDrawn, kShortWay };

/// `kShortWay` is for coordinates brought back from a projection, whose longitudes jump by a whole turn where a short
/// line crosses the antimeridian.
double LengthOnEllipsoid(CurveView curve, const CoordinateSystem& geographic, Stretches stretches) {
  const geod_geodesic& ellipsoid = EllipsoidOf(geographic);
  const double degrees = geographic.unit.factor / (std::numbers::pi / 180);
  double length = 0;
  curve.ForEachSegment([&](const Vertex& a, const Vertex& b) {
    length +=
        stretches == Stretches::kAsDrawn ? DrawnLength(ellipsoid, a, b, degrees) : Inverse(ellipsoid, a, b, degrees);
  });
  if (std::isnan(length)) {
    throw HrException(E_FAIL, L"A shape cannot be measured: it lies outside the area of \"" + geographic.name + L"\".");
  }
  return length;
}

}  // namespace

double GeodesicDistance(const Vertex& a, const Vertex& b, const SpatialReference& reference) {
  const Vertex ends[] = {a, b};
  if (reference.IsGeographic()) return LengthOnEllipsoid(CurveView(ends), reference.Horizontal(), Stretches::kShortWay);
  return GeodesicLength(CurveView(ends), reference);
}

double GeodesicLength(CurveView curve, const SpatialReference& reference) {
  if (!reference.IsProjected()) return LengthInMeters(curve, reference);
  const CoordinateSystem& geographic = proj::GeographicBase(reference.Horizontal());
  thread_local std::vector<Vertex> path;
  double length = 0;
  for (size_t part = 0; part < curve.PartCount(); ++part) {
    path.assign(curve.Part(part).begin(), curve.Part(part).end());
    proj::Transform(path, reference.Horizontal(), geographic);
    length += LengthOnEllipsoid(path, geographic, Stretches::kShortWay);
  }
  return length;
}

double LengthInMeters(CurveView curve, const SpatialReference& reference) {
  if (reference.IsGeographic()) return LengthOnEllipsoid(curve, reference.Horizontal(), Stretches::kAsDrawn);
  return Length(curve) * (reference.IsProjected() ? reference.MetersPerUnit() : 1);
}

}  // namespace kovu
