#include "travexor/base/ground_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/geometry/spatial_reference.h"

namespace kovu {
namespace {

/// Near a pole a degree of longitude has almost no length; it is taken to have this much of a degree of latitude.
constexpr double kLeastEastScale = 1e-3;

constexpr double kRadiansPerDegree = 0.017453292519943295;

}  // namespace

double DegreesToMapUnits(const SpatialReference* reference, double degrees) {
  if (!reference || !reference->IsGeographic()) return degrees;
  // Degrees stay as they are to the last bit.
  const double per_unit = reference->RadiansPerUnit() / kRadiansPerDegree;
  return per_unit > 0 && std::abs(per_unit - 1) > 1e-9 ? degrees / per_unit : degrees;
}

double EastScale(const Vertex& place, const SpatialReference& reference) {
  if (!reference.IsGeographic()) return 1;
  return std::max(std::cos(place.y * reference.RadiansPerUnit()), kLeastEastScale);
}

double GroundDistance(const Vertex& a, const Vertex& b, double east_scale) {
  // Taken as the plane's own distance is, so that a scale of 1 gives it to the last bit.
  const double east = (b.x - a.x) * east_scale;
  const double north = b.y - a.y;
  return std::sqrt(east * east + north * north);
}

Envelope GroundEnvelope(const Vertex& center, double radius, double east_scale) {
  const double east = radius / east_scale;
  return {center.x - east, center.y - radius, center.x + east, center.y + radius};
}

CurveHit NearestPointOnGround(CurveView curve, const Vertex& point, double east_scale) {
  // A point on the line, or one where the two measures agree, keeps its place exactly.
  CurveHit flat = NearestPoint(curve, point);
  if (east_scale == 1 || flat.distance == 0) return flat;
  std::vector<Vertex> vertices(curve.Vertices().begin(), curve.Vertices().end());
  for (Vertex& vertex : vertices) vertex.x *= east_scale;
  std::vector<uint32_t> breaks;
  for (size_t part = 1; part < curve.PartCount(); ++part) {
    breaks.push_back(static_cast<uint32_t>(curve.PartBegin(part)));
  }
  CurveHit hit = NearestPoint(CurveView(vertices, breaks), {point.x * east_scale, point.y}, Metric::k2D);
  hit.point.x /= east_scale;
  flat.distance = GroundDistance(point, flat.point, east_scale);
  if (flat.distance <= hit.distance) return flat;
  const CurveHit on_map = NearestPoint(curve, hit.point);
  hit.fraction = on_map.fraction;
  hit.starts_part = on_map.starts_part;
  hit.along = on_map.along;
  return hit;
}

}  // namespace kovu
