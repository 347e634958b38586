/*
 * Alters a surface so that the ground of one facility is not cut apart where another facility's
 * ground squeezes in. Heights tell the ground apart: up to the cutoff it was reached, 1.1 times
 * the cutoff belongs to another facility, and 1.2 times the cutoff was reached by none. Run walks
 * inward from outside the data; Visit finds the short contact edges, and CloseFacilityGap looks
 * for the partner across the gap. It then records either a line between the two reached sides or,
 * where that line would conflict, extra points. Both are inserted once the walk is over.
 */
#include "travexor/solvers/service_area/allocation/exclusive_preparation.h"

#include <cmath>
#include <deque>
#include <optional>
#include <vector>

#include "platform/geometry/tin.h"

namespace kovu::allocation {

namespace {

using EdgeId = Tin::EdgeId;
using TriangleId = Tin::TriangleId;

constexpr double kContactSteps = 8;
constexpr double kFloodSteps = 4;
constexpr double kGapEdgeSteps = 10;
constexpr double kHeightMatch = 0.0001;
constexpr double kLevelMatch = 0.001;
constexpr double kOtherFacilityRaise = 1.1;
constexpr double kUnreachedRaise = 1.2;
constexpr double kSameEndSteps = 4;
constexpr double kNearLineShare = 0.6;
constexpr double kNearEdgeShare = 0.45;
constexpr double kNormalMetres = 10;

struct Segment {
  Vertex a;
  Vertex b;
};

double DistanceToSegment(const Vertex& p, const Segment& s) {
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const double length2 = dx * dx + dy * dy;
  // Clamping keeps the nearest point on the segment; a segment without length is treated as the
  // point a.
  const double t = length2 > 0 ? std::clamp(((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / length2, 0.0, 1.0) : 0;
  return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
}

double Cross(const Vertex& o, const Vertex& a, const Vertex& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

/// The interiors cross at one point.
bool Crosses(const Segment& s, const Segment& t) {
  const double d1 = Cross(t.a, t.b, s.a), d2 = Cross(t.a, t.b, s.b);
  const double d3 = Cross(s.a, s.b, t.a), d4 = Cross(s.a, s.b, t.b);
  // The signs must differ strictly, so segments that only touch, or lie on one line, do not count.
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

/// Crossing, or one touching the other.
bool Meets(const Segment& s, const Segment& t) {
  return Crosses(s, t) || DistanceToSegment(s.a, t) == 0 || DistanceToSegment(s.b, t) == 0 ||
         DistanceToSegment(t.a, s) == 0 || DistanceToSegment(t.b, s) == 0;
}

double Planar(const Vertex& a, const Vertex& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The height is given, not interpolated; a share of 0 yields from and 1 yields to.
Vertex Toward(const Vertex& from, const Vertex& to, double share, double z) {
  return {from.x + share * (to.x - from.x), from.y + share * (to.y - from.y), z};
}

class Preparation {
 public:
  Preparation(Tin& surface, const ExclusiveSettings& settings)
      : surface_(surface), s_(settings.surface_step), m_(settings.metre_step), c_(settings.cutoff) {}

  void Run() {
    const std::optional<TriangleId> start = StartTriangle();
    // Without a triangle outside the data there is nowhere to start, and the surface stays as it
    // is.
    if (!start) return;
    visited_.assign(surface_.TriangleCount(), 0);
    region_.assign(surface_.TriangleCount(), 0);
    std::deque<TriangleId> queue{*start};
    while (!queue.empty()) {
      const TriangleId triangle = queue.front();
      queue.pop_front();
      Visit(triangle, queue);
    }
    // Inserted only now, so that the triangles do not change under the walk.
    surface_.AddPoints(points_);
    for (const std::vector<Vertex>& line : lines_) surface_.AddLine(line);
  }

 private:
  Segment SegmentOf(EdgeId edge) const {
    return {surface_.Node(surface_.Origin(edge)), surface_.Node(surface_.Destination(edge))};
  }
  bool IsOtherFacility(double z) const { return std::fabs(z - kOtherFacilityRaise * c_) < kHeightMatch; }

  /// The walk starts outside the data, where no facility reached.
  std::optional<TriangleId> StartTriangle() const {
    for (TriangleId triangle = 0; triangle < surface_.TriangleCount(); ++triangle) {
      if (!surface_.IsDataTriangle(triangle)) return triangle;
    }
    return std::nullopt;
  }

  void Visit(TriangleId triangle, std::deque<TriangleId>& queue) {
    // Triangles are queued without a check, so one may come up more than once.
    if (visited_[triangle]) return;
    visited_[triangle] = 1;
    for (int k = 0; k < 3; ++k) {
      const EdgeId edge = 3 * triangle + k;
      const Segment segment = SegmentOf(edge);
      const double za = segment.a.z, zb = segment.b.z;
      const double length = surface_.Length(edge);
      // One end at the other facility's height and the other end reached: with a cutoff of 10,
      // heights 11 and 7 qualify.
      const bool touches = (c_ >= za && IsOtherFacility(zb)) || (IsOtherFacility(za) && c_ >= zb);
      if (!surface_.IsConstrained(edge) && length < kContactSteps * s_ && touches) {
        // A lower end right at the cutoff makes no contact; such an edge goes on to the length
        // test like any other.
        if (std::fabs(std::min(za, zb) - c_) > kHeightMatch) {
          CloseFacilityGap(edge);
          continue;
        }
      }
      // Shorter edges stop the walk, so it stays in the wide spaces and does not slip through
      // narrow ones.
      if (length > kFloodSteps * s_) {
        if (!std::isnan(za) && !std::isnan(zb) && za < c_ && zb < c_) continue;  // inside the reached area
        const EdgeId across = surface_.Twin(edge);
        if (across != Tin::kNone) queue.push_back(Tin::TriangleOf(across));
      }
    }
  }

  // What a flood of the gap found: the contact edge on its far side, or kNone when there is
  // nothing to close, and the constrained edges around it.
  struct GapRegion {
    EdgeId partner = Tin::kNone;
    std::vector<EdgeId> line_edges;
  };

  GapRegion CollectGapRegion(EdgeId contact) {
    GapRegion gap;
    const TriangleId first = Tin::TriangleOf(contact);
    // The marks last for the whole run, so each triangle belongs to one gap at most. A second
    // contact edge of the same gap ends here and does not close it twice.
    if (region_[first]) return gap;
    std::deque<TriangleId> queue{first};
    bool at_border = false;
    while (!queue.empty()) {
      const TriangleId triangle = queue.front();
      queue.pop_front();
      if (region_[triangle]) continue;
      region_[triangle] = 1;
      for (int k = 0; k < 3; ++k) {
        const EdgeId edge = 3 * triangle + k;
        // Not crossing the contact keeps the flood from leaving through the edge it started at.
        if (edge == contact) continue;
        const Segment segment = SegmentOf(edge);
        const double za = segment.a.z, zb = segment.b.z;
        const bool line = surface_.IsConstrained(edge);
        // Narrow edges bound the gap. Those that look like a contact are partner candidates, and
        // the last one found is kept.
        if (surface_.Length(edge) < kGapEdgeSteps * s_ && !line) {
          const bool other_contact = (std::fabs(zb - kOtherFacilityRaise * c_) < kLevelMatch && za < c_) ||
                                     (std::fabs(za - kOtherFacilityRaise * c_) < kLevelMatch && zb < c_);
          if (!at_border && other_contact) gap.partner = edge;
          continue;
        }
        if (line) {
          // The region reaches the unreached outside: there is no gap to close.
          if (std::fabs(zb - kUnreachedRaise * c_) < kLevelMatch ||
              std::fabs(za - kUnreachedRaise * c_) < kLevelMatch) {
            gap.partner = Tin::kNone;
            return gap;
          }
          gap.line_edges.push_back(edge);
          continue;
        }
        const EdgeId across = surface_.Twin(edge);
        if (across == Tin::kNone) {
          gap.partner = Tin::kNone;
          // From here on no partner is accepted, even if the remaining queue still turns up a
          // contact.
          at_border = true;
        } else if (!region_[Tin::TriangleOf(across)]) {
          queue.push_back(Tin::TriangleOf(across));
        }
      }
    }
    return gap;
  }

  /// The lower end; the second at equal heights.
  Vertex LowerNode(EdgeId edge) const {
    const Segment segment = SegmentOf(edge);
    return segment.a.z < segment.b.z ? segment.a : segment.b;
  }

  void CloseFacilityGap(EdgeId contact) {
    const GapRegion gap = CollectGapRegion(contact);
    if (gap.partner == Tin::kNone) return;
    const Vertex p1 = LowerNode(contact);
    const Vertex p2 = LowerNode(gap.partner);
    const double d = Planar(p1, p2);
    // Leaves room to trim one step from each end below, and rules out a division by zero.
    if (d <= 2 * s_) return;
    // Trimmed so that lines starting at p1 or p2 do not count as crossed. At a distance of ten
    // steps the test covers the shares 0.1 to 0.9.
    const Segment shortened{Toward(p1, p2, s_ / d, 0), Toward(p1, p2, (d - s_) / d, 0)};
    const double near = kSameEndSteps * s_;
    bool conflict = false;
    for (EdgeId edge : gap.line_edges) {
      const Segment line = SegmentOf(edge);
      // A line already running between the same two places, in either direction, is a conflict
      // too, though nothing crosses.
      conflict = Crosses(shortened, line) || (Planar(line.a, p1) < near && Planar(line.b, p2) < near) ||
                 (Planar(line.b, p1) < near && Planar(line.a, p2) < near);
      if (conflict) break;
    }
    if (!conflict) {
      // The ends keep their reached heights, so the line carries reached ground across the gap.
      lines_.push_back({p1, p2});
      return;
    }
    PullTowardFacility(gap, p1, p2);
  }

  /// Where a line across the gap would cross another facility's: points beside each of its nearby lines, on the way
  /// to the facility's nearest reached node.
  void PullTowardFacility(const GapRegion& gap, const Vertex& p1, const Vertex& p2) {
    const double d = Planar(p1, p2);
    const Vertex middle = Toward(p1, p2, 0.5, 0);
    const double highest = std::max(p1.z, p2.z);
    for (EdgeId edge : gap.line_edges) {
      const Segment line = SegmentOf(edge);
      // Only lines wholly at or above the cutoff are handled; a line with a reached end is no
      // barrier.
      if (!(line.a.z >= c_ && line.b.z >= c_)) continue;
      if (DistanceToSegment(middle, line) > kNearLineShare * d) continue;
      const double length = Planar(line.a, line.b);
      if (length == 0) continue;
      const Vertex n0 = Toward(line.a, line.b, 0.5, 0);
      double nx = -(line.b.y - line.a.y) / length, ny = (line.b.x - line.a.x) / length;
      if (nx * (middle.x - n0.x) + ny * (middle.y - n0.y) < 0) nx = -nx, ny = -ny;  // toward the gap's middle
      const Vertex n1{n0.x + kNormalMetres * m_ * nx, n0.y + kNormalMetres * m_ * ny};
      const Segment probe{middle, n1};
      Envelope window = Envelope::Of(std::vector<Vertex>{middle, n1});
      const double side = std::max(window.Width(), window.Height());
      // Made square, since a probe parallel to an axis would otherwise give a window without width
      // or height.
      window = Envelope::Around(window.Center(), side / 2);
      std::optional<Vertex> nearest;
      double best = std::numeric_limits<double>::infinity();
      bool blocked = false;
      for (EdgeId other : surface_.EdgesIn(window)) {
        if (!surface_.IsConstrained(other)) continue;
        const Segment candidate = SegmentOf(other);
        if (DistanceToSegment(middle, candidate) > kNearEdgeShare * d) continue;
        if (candidate.a.z >= c_) {
          // Another line at or above the cutoff between the middle and this one blocks the way, so
          // this line gets no points.
          if (Meets(probe, candidate)) {
            blocked = true;
            break;
          }
          continue;
        }
        for (const Vertex& node : {candidate.a, candidate.b}) {
          // Nearness is measured to the line, not to the middle of the gap.
          const double distance = DistanceToSegment(node, line);
          if (distance < best) best = distance, nearest = node;
        }
      }
      if (blocked || !nearest) continue;
      points_.push_back(Toward(n0, *nearest, 0.5, highest));
      // The two points set a slope beside the line. With a cutoff of 10 and reached heights 7 and
      // 8, the ground is 11 at a tenth of the way and 8 halfway. On a straight slope it passes 10
      // at about 0.23, so the contour runs close to the line without reaching it.
      points_.push_back(Toward(n0, *nearest, 0.1, kOtherFacilityRaise * c_));
    }
  }

  Tin& surface_;
  const double s_;
  const double m_;
  const double c_;
  std::vector<uint8_t> visited_;
  // Kept apart from visited_, because a gap is flooded while the outer walk is still under way.
  std::vector<uint8_t> region_;
  std::vector<Vertex> points_;
  std::vector<std::vector<Vertex>> lines_;
};

}  // namespace

void PrepareExclusivePolygonSurface(Tin& surface, const ExclusiveSettings& settings) {
  Preparation(surface, settings).Run();
}

}  // namespace kovu::allocation
