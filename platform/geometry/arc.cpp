/*
 * Builds circular arcs from a centre or from three points and turns them into straight segments.
 * The signed sweep carries the direction, so AppendArc only has to step through it from the start
 * angle.
 */
#include "platform/geometry/arc.h"

#include <cmath>
#include <numbers>

namespace kovu {
namespace {

constexpr double kFullTurn = 2 * std::numbers::pi;

double AngleOf(const Vertex& center, const Vertex& point) { return std::atan2(point.y - center.y, point.x - center.x); }

}  // namespace

CircularArc CircularArc::Circle(const Vertex& center, double radius) {
  const Vertex top{center.x, center.y + radius, center.z, center.m};
  return {center, top, top, -kFullTurn};
}

CircularArc CircularArc::About(const Vertex& center, const Vertex& from, const Vertex& to, bool clockwise) {
  // The difference of two atan2 angles may go the wrong way round. From 170 to -170 degrees it is
  // -340; counter-clockwise, a full turn is added to give 20. Equal ends give 0, which becomes a
  // whole circle.
  double sweep = AngleOf(center, to) - AngleOf(center, from);
  if (clockwise && sweep >= 0) sweep -= kFullTurn;
  if (!clockwise && sweep <= 0) sweep += kFullTurn;
  return {center, from, to, sweep};
}

std::optional<CircularArc> CircularArc::Through(const Vertex& from, const Vertex& via, const Vertex& to) {
  if (SameXY(from, to) && !SameXY(from, via)) return About(Interpolate(from, via, 0.5), from, to, true);
  const double ax = via.x - from.x, ay = via.y - from.y, bx = to.x - from.x, by = to.y - from.y;
  const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
  const double cross = ax * by - ay * bx;
  constexpr double kLeastSine = 1e-9;
  // Compares the sine of the angle at `from`, so the limit does not depend on scale. The negated
  // form also rejects NaN.
  if (!(std::abs(cross) > kLeastSine * std::sqrt(a2 * b2))) return std::nullopt;
  // For (0,0), (1,1), (2,0) `cross` is -2 and the centre (1,0), clockwise.
  const Vertex center{from.x + (by * a2 - ay * b2) / (2 * cross), from.y + (ax * b2 - bx * a2) / (2 * cross)};
  return About(center, from, to, cross < 0);
}

void AppendArc(const CircularArc& arc, std::vector<Vertex>& vertices, int segments_per_circle) {
  const double radius = Distance(arc.center, arc.from);
  const double start = AngleOf(arc.center, arc.from);
  const double segments = std::ceil(std::abs(arc.sweep) / kFullTurn * segments_per_circle);
  for (int i = 1; i < segments; ++i) {
    // Supplies Z and M; x and y are replaced below.
    Vertex vertex = Interpolate(arc.from, arc.to, i / segments);
    const double angle = start + arc.sweep * i / segments;
    vertex.x = arc.center.x + radius * std::cos(angle);
    vertex.y = arc.center.y + radius * std::sin(angle);
    vertices.push_back(vertex);
  }
  vertices.push_back(arc.to);
}

void AppendArcThrough(const Vertex& via, const Vertex& to, std::vector<Vertex>& vertices) {
  // `vertices` must not be empty. The arc holds copies, so growth of the vector cannot invalidate
  // its ends.
  if (const auto arc = CircularArc::Through(vertices.back(), via, to)) {
    AppendArc(*arc, vertices);
  } else {
    vertices.insert(vertices.end(), {via, to});
  }
}

}  // namespace kovu
