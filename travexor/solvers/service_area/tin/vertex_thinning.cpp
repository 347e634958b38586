/*
 * Shortens a polygon's vertex sequence in one forward pass, judging either the angle and gap at
 * each vertex or whether the line soon returns to it. Both passes share one test for leaving the
 * input alone, and both hand the vertices they keep to one builder. The angle pass follows the
 * frame's choice of sphere or plane, while the loop pass measures in the plane for either.
 */
#include "travexor/solvers/service_area/tin/vertex_thinning.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kovu::sa {
namespace {

constexpr size_t kLeastVertexCount = 20;
constexpr double kEarthRadius = 6378137.0;
// Two vertices nearer than this are one.
constexpr double kSameVertex = 0x1p-41;
constexpr double kSpikeDegrees = 5.0;
constexpr int kLongestLoop = 10;
constexpr int kLongestShortLoop = 5;

// The negated comparison also holds for a NaN distance, which leaves the polygon as it is.
bool LeftAlone(const Ref<Geometry>& polygon, double distance, const ThinningFrame& frame) {
  return polygon->VertexCount() < kLeastVertexCount || !(distance > frame.min_piece_length);
}

// Carries over x and y alone; anything else a vertex holds is dropped.
Ref<Geometry> PolygonOf(const Geometry& like, const std::vector<Vertex>& kept) {
  auto polygon = Make<Geometry>(GeometryType::kPolygon, like.GetSpatialReference());
  std::vector<Vertex> flat;
  flat.reserve(kept.size());
  for (const Vertex& vertex : kept) flat.push_back({vertex.x, vertex.y});
  polygon->SetVertices(flat);
  return polygon;
}

}  // namespace

double GreatCircleDistance(const Vertex& a, const Vertex& b) {
  constexpr double kRadians = std::numbers::pi / 180;
  const double x1 = a.x * kRadians, x2 = b.x * kRadians, y1 = a.y * kRadians, y2 = b.y * kRadians;
  const double c = (std::cos(x1) * std::cos(x2) + std::sin(x1) * std::sin(x2)) * std::cos(y1) * std::cos(y2) +
                   std::sin(y1) * std::sin(y2);
  // Rounding can push the cosine just past 1 or -1, where acos would give NaN.
  if (c >= 1.0) return 0.0;
  if (c <= -1.0) return std::numbers::pi * kEarthRadius;
  return std::acos(c) * kEarthRadius;
}

Ref<Geometry> ThinVerticesByAngle(const Ref<Geometry>& polygon, double distance, const ThinningFrame& frame) {
  if (LeftAlone(polygon, distance, frame)) return polygon;
  const auto vertices = polygon->Vertices();
  const size_t n = vertices.size();
  // In degrees the distance is compared in metres, as the sphere measures.
  const double limit = frame.geographic ? distance * std::numbers::pi / 180 * kEarthRadius : distance;
  const auto measure = [&](const Vertex& p, const Vertex& q) {
    return frame.geographic ? GreatCircleDistance(p, q) : std::hypot(q.x - p.x, q.y - p.y);
  };
  std::vector<Vertex> kept{vertices[0]};
  for (size_t i = 1; i + 1 < n; ++i) {
    // Measured from the last kept vertex, so dropped ones do not count. With a planar limit of 10
    // and vertices at x = 0, 4, 8 and 12, the 4 goes (0 to 8 is 8) and the 8 stays (0 to 12 is
    // 12).
    const Vertex& last = kept.back();
    const Vertex& next = vertices[i + 1];
    const double a = measure(vertices[i], last), b = measure(vertices[i], next), c = measure(last, next);
    // A side of zero length would divide by zero in the law of cosines below.
    if (a <= kSameVertex || b <= kSameVertex) continue;
    const double cosine = std::clamp((b * b + a * a - c * c) / (2 * a * b), -1.0, 1.0);
    const double degrees = std::acos(cosine) * 180.0 / 3.14159265;
    if (degrees <= kSpikeDegrees || c <= limit) continue;
    kept.push_back(vertices[i]);
  }
  kept.push_back(vertices[n - 1]);
  return PolygonOf(*polygon, kept);
}

Ref<Geometry> CutVertexLoops(const Ref<Geometry>& polygon, double distance, const ThinningFrame& frame) {
  if (LeftAlone(polygon, distance, frame)) return polygon;
  const auto vertices = polygon->Vertices();
  const size_t n = vertices.size();
  std::vector<Vertex> kept;
  for (size_t i = 0; i < n;) {
    double sum = 0;
    size_t loop_end = 0;
    for (size_t k = i + 1; k < n && k <= i + kLongestLoop; ++k) {
      const double d = Distance(vertices[i], vertices[k]);
      sum += d;
      // The sum adds straight distances from the starting vertex, not steps along the line. With
      // distance 5, readings of 7 and 4 close a loop by the first test: 4 is within 5 and 11
      // exceeds 10. With distance 1, readings of 6, 9 and 3 close one by the second: 3 is a sixth
      // of 18.
      if ((d <= distance && sum > 2 * distance) || (d <= sum / 6.0 && k - i <= kLongestShortLoop)) {
        loop_end = k;
        break;
      }
    }
    kept.push_back(vertices[i]);
    if (loop_end == 0) {
      ++i;
      continue;
    }
    // Both ends of the loop stay and what lies between them goes; the scan resumes past the end,
    // which therefore starts no loop itself.
    kept.push_back(vertices[loop_end]);
    i = loop_end + 1;
  }
  return PolygonOf(*polygon, kept);
}

}  // namespace kovu::sa
