/*
 * Places raised points and lines beside the reached edges that border unreached ground, so that
 * contours at the cutoff stay near those edges. A Trimmer is used for one run: it finds a starting
 * triangle, walks the unreached ground once to mark it in outer_, and walks it again to work out
 * trim locations for each reached edge it meets. Locations are tested against the unchanged
 * surface and collected in points_ and lines_; they enter the surface only when both walks are
 * done, because adding them changes the triangles that the walks and outer_ refer to by number.
 */
#include "travexor/solvers/service_area/allocation/surface_trimming.h"

#include <array>
#include <cmath>
#include <deque>
#include <optional>
#include <vector>

#include "platform/geometry/tin.h"

namespace kovu::allocation {

namespace {

// Serves twice: as the distance of a location from its edge, in trim distances, and in TrimValue
// as the share of the way to the cutoff.
constexpr double kBeyond = 1.05;
constexpr double kCloseToCutoff = 0.01;
constexpr double kCloseRaise = 1.01;
constexpr double kOtherFacilityRaise = 1.1;
constexpr double kOtherFacilityMatch = 0.001;
// A node counts as above the cutoff only from this margin on, so a rounding error in a cost that
// equals the cutoff does not make its edge unreached.
constexpr double kAboveCutoff = 0x1p-42;
constexpr double kShortestCrossedSteps = 10;

using EdgeId = Tin::EdgeId;
using TriangleId = Tin::TriangleId;

struct Segment {
  Vertex a;
  Vertex b;
};

// The projection is clamped to the ends: for the segment (0,0) to (10,0) and the point (13,4), t
// is 1.3, becomes 1, and the distance is 5. A segment without length counts as its point a.
double DistanceToSegment(const Vertex& p, const Segment& s) {
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
}

// Positive when b lies to the left of the line from o to a, negative to the right, 0 when the
// three are in line.
double Cross(const Vertex& o, const Vertex& a, const Vertex& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Compares with the bounding box only, so it holds just for a point already known to be in line
// with the segment. SegmentsMeet calls it after finding a cross product of 0.
bool OnSegment(const Vertex& p, const Segment& s) {
  return std::min(s.a.x, s.b.x) <= p.x && p.x <= std::max(s.a.x, s.b.x) && std::min(s.a.y, s.b.y) <= p.y &&
         p.y <= std::max(s.a.y, s.b.y);
}

bool SegmentsMeet(const Segment& s, const Segment& t) {
  const double d1 = Cross(t.a, t.b, s.a), d2 = Cross(t.a, t.b, s.b);
  const double d3 = Cross(s.a, s.b, t.a), d4 = Cross(s.a, s.b, t.b);
  // Strictly opposite signs on both sides mean a real crossing. Touching ends and overlaps in one
  // line have a 0 among the products and are left to the tests below.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  return (d1 == 0 && OnSegment(s.a, t)) || (d2 == 0 && OnSegment(s.b, t)) || (d3 == 0 && OnSegment(t.a, s)) ||
         (d4 == 0 && OnSegment(t.b, s));
}

struct Candidate {
  Vertex point;  ///< z is its value.
  // Constrained edges nearer than this can rule the location out; Accepts looks no farther.
  double clearance;
};

class Trimmer {
 public:
  Trimmer(Tin& surface, const TrimSettings& settings)
      : surface_(surface),
        settings_(settings),
        t_(settings.trim_map_units),
        s_(settings.resolution_step),
        c_(settings.cutoff) {}

  void Run() {
    const std::optional<TriangleId> seed = Seed();
    if (!seed) return;
    // outer_ has to be complete before the first TrimEdge: Accepts looks up triangles that the
    // second walk may not have come to yet.
    outer_.assign(surface_.TriangleCount(), 0);
    Walk(*seed, [&](TriangleId triangle, EdgeId) { outer_[triangle] = 1; });
    Walk(*seed, [&](TriangleId, EdgeId edge) {
      if (edge != Tin::kNone) TrimEdge(edge);
    });
    for (const std::vector<Vertex>& line : lines_) surface_.AddLine(line);
    surface_.AddPoints(points_);
  }

 private:
  double Height(Tin::NodeId node) const { return surface_.Node(node).z; }

  bool IsReachedNetworkEdge(EdgeId edge) const {
    const double z1 = Height(surface_.Origin(edge)), z2 = Height(surface_.Destination(edge));
    // The negated comparisons let a NaN height pass, so a constrained edge with an unknown end
    // counts as reached unless its other end is above the cutoff.
    return surface_.IsConstrained(edge) && !(z1 - c_ >= kAboveCutoff) && !(z2 - c_ >= kAboveCutoff);
  }

  bool IsOtherFacilityLine(double z) const { return std::fabs(z - kOtherFacilityRaise * c_) < kOtherFacilityMatch; }

  // Decides where the walk may pass. Reached edges stop it, and so does any edge shorter than ten
  // steps, which closes narrow openings: with a step of 0.5, nothing under 5 units is crossed. A
  // constrained edge lets it through only when both ends are at or above the cutoff or an end is
  // unknown.
  bool Crosses(EdgeId edge) const {
    const double z1 = Height(surface_.Origin(edge)), z2 = Height(surface_.Destination(edge));
    const bool line = surface_.IsConstrained(edge);
    const bool unknown = std::isnan(z1) || std::isnan(z2);
    if (IsReachedNetworkEdge(edge)) return false;
    if (!(surface_.Length(edge) >= kShortestCrossedSteps * s_ && (!line || unknown || (z1 >= c_ && z2 >= c_)))) {
      return false;
    }
    // In exclusive mode the lines of other facilities are walls as well, so the walk does not pass
    // over them into ground that they hold.
    return !settings_.exclusive || !line || unknown || !IsOtherFacilityLine(z1) || !IsOtherFacilityLine(z2);
  }

  // Probes along a line one map unit above the lower side of the extent, a trim distance apart: a
  // width of 100 and a distance of 30 give probes at 0, 30, 60 and 90. If none hits a triangle,
  // the node nearest the lower left corner decides. No result means no trimming.
  std::optional<TriangleId> Seed() const {
    const Envelope& extent = settings_.facility_extent;
    if (extent.IsEmpty()) return std::nullopt;
    const int probes = static_cast<int>(std::ceil(extent.Width() / t_));
    for (int k = 0; k < probes; ++k) {
      const TriangleId triangle = surface_.TriangleAt({extent.xmin + k * t_, extent.ymin + 1.0});
      if (triangle != Tin::kNone) return triangle;
    }
    Tin::NodeId nearest = Tin::kNone;
    double best = std::numeric_limits<double>::infinity();
    for (Tin::NodeId node = Tin::kOuterNodeCount; node < surface_.NodeCount(); ++node) {
      const double distance = Distance(surface_.Node(node), extent.LowerLeft());
      if (distance <= best) best = distance, nearest = node;
    }
    if (nearest == Tin::kNone) return std::nullopt;
    const TriangleId triangle = surface_.TriangleAt(surface_.Node(nearest));
    return triangle == Tin::kNone ? std::nullopt : std::optional(triangle);
  }

  /// Breadth first over the triangles that crossable edges join; `visit` sees each triangle once, then each of its
  /// half-edges that is a reached network edge.
  template <typename Visit>
  void Walk(TriangleId seed, Visit visit) {
    std::vector<uint8_t> visited(surface_.TriangleCount(), 0);
    std::deque<TriangleId> queue{seed};
    while (!queue.empty()) {
      const TriangleId triangle = queue.front();
      queue.pop_front();
      // A triangle can be queued from several neighbours before its turn comes; only the first
      // time counts.
      if (visited[triangle]) continue;
      visited[triangle] = 1;
      visit(triangle, Tin::kNone);
      for (int k = 0; k < 3; ++k) {
        const EdgeId edge = 3 * triangle + k;
        if (Crosses(edge) && surface_.Twin(edge) != Tin::kNone) queue.push_back(Tin::TriangleOf(surface_.Twin(edge)));
        // The half-edge passed on belongs to the triangle on the unreached side, and TrimEdge
        // relies on that to choose the side for its locations.
        if (IsReachedNetworkEdge(edge)) visit(triangle, edge);
      }
    }
  }

  // For an edge from (0,0) to (100,0) and a trim distance of 10, the reach is 10.5. The first and
  // last slots extend the edge itself to (-10.5,0) and (110.5,0); the middle one stands at
  // (50,10.5). Each location takes its height from the edge height at its foot, passed through
  // TrimValue.
  void TrimEdge(EdgeId edge) {
    const Vertex p1 = surface_.Node(surface_.Origin(edge));
    const Vertex p2 = surface_.Node(surface_.Destination(edge));
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    const double length = std::hypot(dx, dy);
    if (length == 0) return;
    const double reach = kBeyond * t_;
    // The triangle of the half-edge, where the walk came from, lies on its left.
    const double nx = -dy / length, ny = dx / length;
    auto normal_point = [&](double fraction, double clearance) {
      const Vertex foot{p1.x + fraction * dx, p1.y + fraction * dy};
      const Vertex far{foot.x + reach * nx, foot.y + reach * ny, TrimValue(p1.z + fraction * (p2.z - p1.z), c_)};
      // Accepts reads this normal, so a candidate beside the edge is tested directly after its
      // normal has been built.
      last_normal_ = Segment{foot, far};
      return Candidate{far, clearance};
    };
    std::array<std::optional<Vertex>, 7> slots;
    auto place = [&](int slot, const Candidate& candidate) {
      if (Accepts(candidate, edge)) slots[slot] = candidate.point;
      return slots[slot].has_value();
    };
    place(0, {{p1.x - reach / length * dx, p1.y - reach / length * dy, TrimValue(p1.z, c_)}, reach});
    // When the location near the end is refused, an edge longer than five trim distances gets a
    // second try two trim distances in: at 20 rather than 2 in the example of 100 and 10.
    if (!place(1, normal_point(0.02, reach)) && length > 5 * t_) place(1, normal_point(2 * t_ / length, reach));
    if (length >= 3 * t_) place(2, normal_point(t_ / length, t_));
    place(3, normal_point(0.5, t_));
    if (!place(5, normal_point(0.98, t_)) && length > 5 * t_) place(5, normal_point((length - 2 * t_) / length, reach));
    place(6, {{p2.x + reach / length * dx, p2.y + reach / length * dy, TrimValue(p2.z, c_)}, reach});

    std::vector<Vertex> run;
    // Neighbouring accepted locations form one line; an empty slot ends it. A run of one cannot be
    // a line and goes in as a point.
    auto close_run = [&] {
      if (run.size() == 1) points_.push_back(run.front());
      if (run.size() > 1) lines_.push_back(run);
      run.clear();
    };
    for (const auto& slot : slots) {
      if (slot) {
        run.push_back(*slot);
      } else {
        close_run();
      }
    }
    close_run();
  }

  // Spreads from the triangle of the location over edges nearer than the clearance. A constrained
  // edge among them refuses it when it is closer than a step, has an unknown end or one not above
  // the cutoff, or meets the normal. The trimmed edge and its twin are exempt, as the location
  // lies close to them by design.
  bool Accepts(const Candidate& candidate, EdgeId trimmed) const {
    const Vertex& p = candidate.point;
    const TriangleId start = surface_.TriangleAt(p);
    // Off the surface, or in ground the first walk did not mark, a location would cut into what is
    // reached.
    if (start == Tin::kNone || !outer_[start]) return false;
    const EdgeId partner = surface_.Twin(trimmed);
    std::vector<uint8_t> seen(surface_.TriangleCount(), 0);
    std::deque<TriangleId> queue{start};
    seen[start] = 1;
    while (!queue.empty()) {
      const TriangleId triangle = queue.front();
      queue.pop_front();
      for (int k = 0; k < 3; ++k) {
        const EdgeId edge = 3 * triangle + k;
        const bool excluded = edge == trimmed || edge == partner;
        const Segment segment{surface_.Node(surface_.Origin(edge)), surface_.Node(surface_.Destination(edge))};
        const double distance = DistanceToSegment(p, segment);
        // Such an edge is neither tested nor crossed, which keeps the search local.
        if (distance >= candidate.clearance) continue;
        if (surface_.IsConstrained(edge) && !excluded) {
          const double z1 = segment.a.z, z2 = segment.b.z;
          if (distance < s_ || std::isnan(z1) || std::isnan(z2) || !(z1 > c_) || !(z2 > c_)) return false;
          if (settings_.exclusive && IsOtherFacilityLine(z1)) return false;
          if (last_normal_ && SegmentsMeet(segment, *last_normal_)) return false;
        }
        if (excluded) continue;
        const EdgeId across = surface_.Twin(edge);
        if (across == Tin::kNone) continue;
        const TriangleId next = Tin::TriangleOf(across);
        if (!seen[next]) {
          seen[next] = 1;
          queue.push_back(next);
        }
      }
    }
    return true;
  }

  Tin& surface_;
  const TrimSettings& settings_;
  const double t_;
  const double s_;
  const double c_;
  std::vector<uint8_t> outer_;
  std::optional<Segment> last_normal_;
  std::vector<Vertex> points_;
  std::vector<std::vector<Vertex>> lines_;
};

}  // namespace

double TrimValue(double z, double cutoff) {
  // For a cutoff of 100, z = 60 gives 60 + 1.05 * 40 = 102. z = 99.9 gives 100.005, closer than
  // 0.01, and is lifted to about 101; z = 100 becomes 101.
  const double value = z + kBeyond * (cutoff - z);
  return std::fabs(value - cutoff) < kCloseToCutoff ? value * kCloseRaise : value;
}

void TrimPolygonDataStructure(Tin& surface, const TrimSettings& settings) {
  // Seed divides by the trim distance, so 0 must not get past here.
  if (settings.trim_map_units == 0) return;
  Trimmer(surface, settings).Run();
}

}  // namespace kovu::allocation
