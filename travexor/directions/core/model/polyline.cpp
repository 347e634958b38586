/*
 * Looks up points on measured polylines, cuts out the piece of a shape that an edge covers, and
 * derives headings, sides and nearest segments. CutPolyline searches by d and rewrites m;
 * EdgeAzimuths then finds its ends by d and measures its reach by m. The searches are binary, so
 * both values must not decrease along the line.
 */
#include "travexor/directions/core/model/polyline.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kovu::travexor::directions {
namespace {

using Ordinate = double polyline_vertex::*;

// The two checks clamp the result to the segment and also keep the divisor above zero, since past
// them a < value < b. Between 0.2 and 0.6, the value 0.3 lies at t = 0.25.
polyline_vertex Interpolate(const polyline_vertex& a, const polyline_vertex& b, Ordinate by, double value) {
  if (a.*by >= value) return a;
  if (value >= b.*by) return b;
  return LerpVertex(a, b, (value - a.*by) / (b.*by - a.*by));
}

polyline_vertex FindFromStart(vertex_span line, Ordinate by, double value) {
  if (line.front().*by >= value) return line.front();
  // The search starts at the second vertex, so that next - 1 exists. The first is already known to
  // lie below the value.
  const auto next = std::ranges::lower_bound(line.begin() + 1, line.end(), value, {}, by);
  return next == line.end() ? line.back() : Interpolate(*(next - 1), *next, by, value);
}

// Differs from FindFromStart only at the far end: where several last vertices have the same value,
// this gives the very last of them.
polyline_vertex FindFromEnd(vertex_span line, Ordinate by, double value) {
  return value >= line.back().*by ? line.back() : FindFromStart(line, by, value);
}

/// The vertices of a cut: `first` to `last` lie inside it; `before` and `after` enclose it.
struct Cut {
  size_t before;
  size_t first;
  size_t last;
  size_t after;
};

// With vertices at 0, 0.4, 0.8 and 1, a cut from 0.2 to 0.9 gives before 0, first 1, last 2 and
// after 3. A cut within a single segment gives last < first.
Cut LocateCut(vertex_span line, double d0, double d1) {
  const auto first_reaching = [&](double d) {
    const auto found = std::ranges::lower_bound(line, d, {}, &polyline_vertex::d);
    return std::min(static_cast<size_t>(found - line.begin()), line.size() - 1);
  };
  // When the line begins beyond d0, first is 1, so that first - 1 below cannot wrap around. The
  // interpolation then clamps to vertex 0.
  const size_t first = line.front().d > d0 ? 1 : first_reaching(d0);
  const size_t after = first_reaching(d1);
  const size_t before = line[first].d <= d0 ? first : first - 1;
  // The test for 0 prevents the same wrap when d1 does not lie beyond the first vertex.
  const size_t last = line[after].d <= d1 || after == 0 ? after : after - 1;
  return {before, first, last, after};
}

int32_t LongestPart(vertex_span line, const Cut& cut, double d0, double d1) {
  std::map<int32_t, double> covered;
  covered[line[cut.first].part] = line[cut.first].d - d0;
  covered[line[cut.last].part] = d1 - line[cut.last].d;
  for (size_t i = cut.first + 1; i <= cut.last; ++i) {
    // A step from one part to the next is a gap and adds to neither.
    if (line[i].part == line[i - 1].part) covered[line[i].part] += line[i].d - line[i - 1].d;
  }
  // On a tie the lowest part number wins, because the map is ordered and max_element gives the
  // first maximum.
  return std::ranges::max_element(covered, {}, [](const auto& entry) { return entry.second; })->first;
}

// Relies on part numbers that do not decrease along the line.
void KeepPart(vertex_span line, int32_t part, Cut& cut) {
  while (line[cut.first].part < part) ++cut.first;
  // An enclosing vertex of another part gives way to the inner one, so that CutPolyline does not
  // interpolate across the gap.
  if (line[cut.before].part != part) cut.before = cut.first;
  while (line[cut.last].part > part) --cut.last;
  if (line[cut.after].part != part) cut.after = cut.last;
}

}  // namespace

double SquaredDistance(point a, point b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }
double PointDistance(point a, point b) { return std::sqrt(SquaredDistance(a, b)); }

// Does not clamp t, and the result takes the part of a.
polyline_vertex LerpVertex(const polyline_vertex& a, const polyline_vertex& b, double t) {
  const auto between = [t](double from, double to) { return from + (to - from) * t; };
  return {{between(a.x, b.x), between(a.y, b.y)}, a.part, between(a.m, b.m), between(a.d, b.d)};
}

polyline_vertex VertexAtPosition(const polyline_vertex& a, const polyline_vertex& b, double d) {
  return Interpolate(a, b, &polyline_vertex::d, d);
}

polyline_vertex FindVertexAtMeasureFromStart(vertex_span line, double m) {
  return FindFromStart(line, &polyline_vertex::m, m);
}
polyline_vertex FindVertexAtMeasure(vertex_span line, double m) { return FindFromEnd(line, &polyline_vertex::m, m); }
polyline_vertex FindVertexAtPositionFromStart(vertex_span line, double d) {
  return FindFromStart(line, &polyline_vertex::d, d);
}
polyline_vertex FindVertexAtPosition(vertex_span line, double d) { return FindFromEnd(line, &polyline_vertex::d, d); }

// The result is a view into the vector, so it lasts only as long as the vector's storage. The cut
// overwrites end vertices and measures, so the vector no longer holds the full shape afterwards.
vertex_span CutPolyline(std::vector<polyline_vertex>& vertices, double d0, double d1, double length) {
  Cut cut = LocateCut(vertices, d0, d1);
  if (vertices[cut.before].part != vertices[cut.after].part)
    KeepPart(vertices, LongestPart(vertices, cut, d0, d1), cut);
  if (cut.after < cut.before) return {};

  polyline_vertex& start = vertices[cut.before];
  polyline_vertex& end = vertices[cut.after];
  if (cut.before != cut.first) start = VertexAtPosition(start, vertices[cut.first], d0);
  // Within a single segment, vertices[cut.last] is the start just moved. The result is still
  // right, as it lies on the same segment: for 0.25 to 0.75 of a segment from 0 to 1, the end is
  // two thirds of the way from 0.25 to 1.
  if (cut.last != cut.after) end = VertexAtPosition(vertices[cut.last], end, d1);

  const std::span<polyline_vertex> piece(&start, cut.after - cut.before + 1);
  // A piece without extent would divide zero by zero; with 1 its measures are all 0.
  const double total = end.d == start.d ? 1.0 : end.d - start.d;
  for (polyline_vertex& vertex : piece) vertex.m = (vertex.d - start.d) / total * length;
  return piece;
}

azimuth_pair PolylineChordAzimuths(vertex_span line) {
  return line.empty() ? azimuth_pair{} : ChordAzimuthPair(line.front(), line.back());
}

azimuth_pair EdgeAzimuths(vertex_span line, double from, double to, double reach) {
  // An empty or single-vertex cut ends here, before the lookups that need a vertex.
  if (line.size() < 2) return PolylineChordAzimuths(line);
  const polyline_vertex start = FindVertexAtPositionFromStart(line, from);
  const polyline_vertex end = FindVertexAtPosition(line, to);
  // With a reach of 30, a piece from m = 10 to 50 is measured over 10 to 40 and 20 to 50; the
  // stretches may overlap. A piece no longer than the reach has just one chord.
  if (end.m - start.m <= reach) return ChordAzimuthPair(start, end);
  return AzimuthPairOfSegments(start, FindVertexAtMeasureFromStart(line, start.m + reach),
                               FindVertexAtMeasure(line, end.m - reach), end);
}

azimuth_pair TraversalAzimuths(vertex_span line, double from, double to, double reach) {
  // EdgeAzimuths needs ascending positions, so a traversal against the line is measured along it
  // and then reversed. Equal positions count as against it, as in IsForwardTraversal.
  return to > from ? EdgeAzimuths(line, from, to, reach) : ReversedAzimuthPair(EdgeAzimuths(line, to, from, reach));
}

point ClosestPointOnSegment(point a, point b, point q) {
  const double along = (q.x - a.x) * (b.x - a.x) + (q.y - a.y) * (b.y - a.y);
  const double squared_length = SquaredDistance(a, b);
  // Also catches a segment of zero length, where along is 0, before the division below.
  if (along <= 0) return a;
  if (along >= squared_length) return b;
  return {a.x + (b.x - a.x) * along / squared_length, a.y + (b.y - a.y) * along / squared_length};
}

std::optional<side_of_travel> SideOfPoint(point a, point b, point q) {
  // Twice the signed area of the triangle a, b, q, with y pointing up. From (0,0) to (0,1), the
  // point (-1,0) gives 1, which is left.
  const double determinant = (a.y - b.y) * q.x + (b.y - q.y) * a.x + (q.y - a.y) * b.x;
  if (determinant == 0) return std::nullopt;
  return determinant > 0 ? side_of_travel::left : side_of_travel::right;
}

std::optional<side_of_travel> FlipSide(std::optional<side_of_travel> side) {
  if (side == side_of_travel::left) return side_of_travel::right;
  if (side == side_of_travel::right) return side_of_travel::left;
  return side;
}

std::optional<nearest_segment> NearestSegment(vertex_span line, point q, double tolerance) {
  std::optional<nearest_segment> best;
  for (size_t i = 1; i < line.size(); ++i) {
    const point p = ClosestPointOnSegment(line[i - 1], line[i], q);
    // A cheap rejection before the exact test. The sum of the two offsets is at most the square
    // root of 2, about 1.414, times the distance, so no point within tolerance is lost.
    if (std::abs(p.x - q.x) + std::abs(p.y - q.y) > 1.42 * tolerance) continue;
    const double squared = SquaredDistance(p, q);
    // The strict comparison keeps the earlier segment on a tie, as when the nearest point is a
    // vertex that two segments share.
    if (squared <= tolerance * tolerance && (!best || squared < best->squared_distance)) best = {i - 1, p, squared};
  }
  return best;
}

}  // namespace kovu::travexor::directions
