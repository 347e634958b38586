#include "platform/geometry/geodesic.h"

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

double LengthOnEllipsoid(CurveView curve, const CoordinateSystem& geographic) {
  const geod_geodesic& ellipsoid = EllipsoidOf(geographic);
  const double degrees = geographic.unit.factor / (std::numbers::pi / 180);
  double length = 0;
  curve.ForEachSegment([&](const Vertex& a, const Vertex& b) {
    double meters = 0;
    geod_inverse(&ellipsoid, a.y * degrees, a.x * degrees, b.y * degrees, b.x * degrees, &meters, nullptr, nullptr);
    length += meters;
  });
  if (std::isnan(length)) {
    throw HrException(E_FAIL, L"A shape cannot be measured: it lies outside the area of \"" + geographic.name + L"\".");
  }
  return length;
}

}  // namespace

double GeodesicDistance(const Vertex& a, const Vertex& b, const SpatialReference& reference) {
  const Vertex ends[] = {a, b};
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
    length += LengthOnEllipsoid(path, geographic);
  }
  return length;
}

double LengthInMeters(CurveView curve, const SpatialReference& reference) {
  if (reference.IsGeographic()) return LengthOnEllipsoid(curve, reference.Horizontal());
  return Length(curve) * (reference.IsProjected() ? reference.MetersPerUnit() : 1);
}

}  // namespace kovu
