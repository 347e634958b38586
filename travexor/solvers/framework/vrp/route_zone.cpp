#include "travexor/solvers/framework/vrp/route_zone.h"

#include <algorithm>

#include "platform/geometry/geometry.h"

namespace kovu {
namespace {

/// The point of the segment ab nearest to p, in the plane of the coordinates.
VRP::Point NearestOnSegment(VRP::Point p, VRP::Point a, VRP::Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
  return {a.x + t * dx, a.y + t * dy};
}

/// Whether p lies on the segment ab, ends included.
bool OnSegment(VRP::Point p, VRP::Point a, VRP::Point b) {
  if (p.x < std::min(a.x, b.x) || p.x > std::max(a.x, b.x) || p.y < std::min(a.y, b.y) || p.y > std::max(a.y, b.y))
    return false;
  return (b.x - a.x) * (p.y - a.y) == (b.y - a.y) * (p.x - a.x);
}

}  // namespace

PolygonZone::PolygonZone(const Geometry& polygon, bool hard, const EngineCoordinates& coordinates,
                         const VRP::Distance_calc& distances)
    : hard_(hard), distances_(distances) {
  for (size_t part = 0; part < polygon.PartCount(); ++part) {
    std::vector<VRP::Point>& ring = rings_.emplace_back();
    for (const Vertex& vertex : polygon.Part(part)) ring.push_back(coordinates.ToEngine(vertex));
  }
}

bool PolygonZone::Contains(VRP::Point point) const {
  // Even-odd over all rings, so that holes are outside. A point on a ring is not contained, as the polygon's own
  // containment test has it.
  bool inside = false;
  for (const std::vector<VRP::Point>& ring : rings_) {
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const VRP::Point a = ring[i];
      const VRP::Point b = ring[j];
      if (OnSegment(point, a, b)) return false;
      if ((a.y > point.y) != (b.y > point.y) && point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)
        inside = !inside;
    }
  }
  return inside;
}

double PolygonZone::penalty_at(VRP::Point point) const {
  if (Contains(point)) return 0;
  if (hard_) return VRP::kInfinity;
  double nearest = VRP::kInfinity;
  for (const std::vector<VRP::Point>& ring : rings_) {
    for (size_t i = 1; i < ring.size(); ++i) {
      nearest = std::min(nearest, distances_.distance(point, NearestOnSegment(point, ring[i - 1], ring[i])));
    }
  }
  return nearest;
}

}  // namespace kovu
