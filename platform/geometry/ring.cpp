/*
 * Measures rings, locates points against them, sorts them into outer rings and holes, and writes
 * them out in a chosen direction. GroupRings draws on the rest: SignedArea gives the sizes by
 * which rings are ordered, and Encloses asks SideOfRing about the smaller ring's vertices.
 * SignedArea and SideOfRing supply the closing edge themselves, so a ring may come open or closed.
 */
#include "platform/geometry/ring.h"

#include <algorithm>
#include <cmath>

#include "platform/geometry/envelope.h"

namespace kovu {
namespace {

struct MeasuredRing {
  size_t part = 0;
  std::span<const Vertex> vertices;
  Envelope bounds;
  double area = 0;
  bool is_hole = false;
  // Index of the ring's RingGroup, set only for outer rings.
  size_t group = 0;
};

// True when no tested point of `inner` is outside and at least one is strictly inside. Two
// identical rings touch everywhere, so neither encloses the other.
bool Encloses(const MeasuredRing& outer, const MeasuredRing& inner) {
  if (!outer.bounds.Contains(inner.bounds)) return false;
  // A ring that runs the other way is meant to nest, so one telling point settles it. Others may merely overlap.
  const bool opposed = (outer.area > 0) != (inner.area > 0);
  bool inside = false;
  for (size_t i = 0; i < inner.vertices.size(); ++i) {
    const Vertex& vertex = inner.vertices[i];
    RingSide side = SideOfRing(outer.vertices, vertex);
    // Corners on the boundary tell nothing, so the middle of the edge is tried. For a diamond
    // whose four corners touch the sides of a square from (0,0) to (4,4), the middle of the edge
    // from (2,0) to (4,2) is (3,1), which is inside.
    if (side == RingSide::kBoundary && i > 0 && !inside) {
      side = SideOfRing(outer.vertices, Interpolate(inner.vertices[i - 1], vertex, 0.5));
    }
    if (side == RingSide::kOutside) return false;
    inside |= side == RingSide::kInside;
    if (inside && opposed) break;
  }
  return inside;
}

}  // namespace

double SignedArea(std::span<const Vertex> ring) {
  // Summed about the first vertex, which keeps the precision that large coordinates would cost.
  double twice = 0;
  // Adds up a fan of triangles. For (0,0), (0,1), (1,1), which run clockwise, the sum is 1 and the
  // area 0.5. Fewer than three vertices give 0.
  for (size_t i = 2; i < ring.size(); ++i) {
    twice +=
        (ring[i].x - ring[0].x) * (ring[i - 1].y - ring[0].y) - (ring[i - 1].x - ring[0].x) * (ring[i].y - ring[0].y);
  }
  return twice / 2;
}

RingSide SideOfRing(std::span<const Vertex> ring, const Vertex& point) {
  bool inside = false;
  for (size_t i = 0; i < ring.size(); ++i) {
    const Vertex& a = ring[i == 0 ? ring.size() - 1 : i - 1];
    const Vertex& b = ring[i];
    if (point.y < std::min(a.y, b.y) || point.y > std::max(a.y, b.y)) continue;
    const double cross = (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);
    if (cross == 0 && std::min(a.x, b.x) <= point.x && point.x <= std::max(a.x, b.x)) return RingSide::kBoundary;
    // Counts the edges that cross the horizontal ray to the right of the point; an odd count means
    // inside. An end at exactly the point's height counts as below, so a corner where the ring
    // passes through the ray is counted once, not twice.
    if ((a.y > point.y) != (b.y > point.y) && (cross > 0) == (b.y > a.y)) inside = !inside;
  }
  return inside ? RingSide::kInside : RingSide::kOutside;
}

std::vector<RingGroup> GroupRings(CurveView rings) {
  std::vector<MeasuredRing> measured;
  for (size_t part = 0; part < rings.PartCount(); ++part) {
    const std::span<const Vertex> ring = rings.Part(part);
    const double area = SignedArea(ring);
    // A NaN area would break the ordering that the sort relies on.
    measured.push_back({part, ring, Envelope::Of(ring), std::isnan(area) ? 0 : area});
  }
  // Largest first, so that whatever encloses a ring comes before it and is already classified.
  std::ranges::stable_sort(measured, std::greater(), [](const MeasuredRing& ring) { return std::abs(ring.area); });

  std::vector<RingGroup> groups;
  for (auto ring = measured.begin(); ring != measured.end(); ++ring) {
    // Searches backwards, from the next larger ring up, so the first match is the tightest one.
    // With nested areas of 100, 50 and 10, the 50 is a hole in the 100, and the 10, whose parent
    // is a hole, starts a group of its own.
    const auto parent = std::find_if(std::make_reverse_iterator(ring), measured.rend(),
                                     [&](const MeasuredRing& larger) { return Encloses(larger, *ring); });
    ring->is_hole = parent != measured.rend() && !parent->is_hole;
    if (ring->is_hole) {
      groups[parent->group].holes.push_back(ring->part);
    } else {
      ring->group = groups.size();
      groups.push_back({ring->part, {}});
    }
  }
  // Back to the order of the parts, which sorting by size had lost.
  for (RingGroup& group : groups) std::ranges::sort(group.holes);
  std::ranges::sort(groups, {}, &RingGroup::outer);
  return groups;
}

// `ring` must not be a view into `vertices`, since growing that vector may move its storage.
void AppendOrientedRing(std::span<const Vertex> ring, bool clockwise, std::vector<Vertex>& vertices) {
  if (ring.empty()) return;
  const size_t first = vertices.size();
  vertices.insert(vertices.end(), ring.begin(), ring.end());
  if (!SameXY(ring.front(), ring.back())) vertices.push_back(ring.front());
  const double area = SignedArea(ring);
  // Only the appended part is turned. It is closed by now, so it still starts and ends at the same
  // vertex. A ring without area stays as it came.
  if (clockwise ? area < 0 : area > 0) std::reverse(vertices.begin() + first, vertices.end());
}

}  // namespace kovu
