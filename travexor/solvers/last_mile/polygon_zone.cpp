/*
 * Works out what a point costs against a polygon: nothing where the polygon contains it, infinity
 * outside a hard one, and otherwise the way to the nearest edge. The point is first divided by the
 * scale, because containment and the search over edges run in the polygon's own coordinates. Only
 * the final distance goes back to the engine's units or along the great circle.
 */
#include "travexor/solvers/last_mile/polygon_zone.h"

#include <algorithm>
#include <numbers>
#include <span>

#include "platform/geometry/geometry.h"
#include "travexor/vrp/model/distance_calc.h"

namespace kovu::lmd {
namespace {

/// The point of the segment ab nearest to p, in the plane of the coordinates.
Vertex NearestOnSegment(const Vertex& p, const Vertex& a, const Vertex& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = dx * dx + dy * dy;
  // `length` is the squared length, and 0 where a and b coincide, which must not divide. For a =
  // (0, 0), b = (4, 0) and p = (6, 3), 24 / 16 = 1.5 is clamped to 1, so b is nearest.
  const double t = length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
  return Vertex{a.x + t * dx, a.y + t * dy};
}

VRP::Point Radians(const Vertex& degrees) {
  constexpr double kPerDegree = std::numbers::pi / 180;
  return {degrees.x * kPerDegree, degrees.y * kPerDegree};
}

}  // namespace

PolygonZone::PolygonZone(const Geometry& polygon, double scale, bool hard, bool geographic)
    : prepared_(polygon), polygon_(polygon.Copy()), scale_(scale), hard_(hard), geographic_(geographic) {}

double PolygonZone::penalty_at(VRP::Point point) const {
  const Vertex at{point.x / scale_, point.y / scale_};
  if (prepared_.Contains(*MakePoint(at))) return 0;
  if (hard_) return VRP::kInfinity;
  double nearest = VRP::kInfinity;
  Vertex edge = at;
  for (size_t part = 0; part < polygon_->PartCount(); ++part) {
    const std::span<const Vertex> ring = polygon_->Part(part);
    for (size_t k = 1; k < ring.size(); ++k) {
      const Vertex candidate = NearestOnSegment(at, ring[k - 1], ring[k]);
      if (const double distance = Distance(at, candidate); distance < nearest) {
        nearest = distance;
        edge = candidate;
      }
    }
  }
  if (!geographic_) return nearest * scale_;
  // The edge point was picked by planar distance in degrees; only the way to it is measured on the
  // globe.
  return VRP::Geographic_distance_calc().distance(Radians(at), Radians(edge));
}

}  // namespace kovu::lmd
