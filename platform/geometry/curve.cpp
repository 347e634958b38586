#include "platform/geometry/curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kovu {
namespace {

double SegmentLength(const Vertex& a, const Vertex& b, Metric metric) {
  return metric == Metric::k3D ? Distance3D(a, b) : Distance(a, b);
}

/// Within 0 to 1; NaN counts as 0.
double ClampFraction(double fraction) { return fraction > 0 ? std::min(fraction, 1.0) : 0; }

/// Where a point falls on one segment.
struct Foot {
  double t = 0;
  double squared_distance = std::numeric_limits<double>::infinity();
};

template <Metric kMetric>
Foot FootOn(const Vertex& a, const Vertex& b, const Vertex& point) {
  const bool heights = kMetric == Metric::k3D && !std::isnan(a.z + point.z);
  const double dx = b.x - a.x, dy = b.y - a.y, dz = heights ? Rise(a, b) : 0;
  const double px = point.x - a.x, py = point.y - a.y, pz = heights ? point.z - a.z : 0;
  const double dot = px * dx + py * dy + pz * dz;
  const double squared_length = dx * dx + dy * dy + dz * dz;
  const auto squared = [](double x, double y, double z) { return x * x + y * y + z * z; };
  if (dot <= 0) return {0, squared(px, py, pz)};
  // Measured from b itself, so that the two segments that share a vertex agree on its distance to the last bit.
  if (dot >= squared_length) return {1, squared(point.x - b.x, point.y - b.y, heights ? Rise(b, point) : 0)};
  const double t = dot / squared_length;
  return {t, squared(px - t * dx, py - t * dy, pz - t * dz)};
}

/// Positive when `point` is on the left of the line from `a` through `b`.
double Cross(const Vertex& a, const Vertex& b, const Vertex& point) {
  return (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);
}

/// The side of `point`, whose nearest point lies at `t` on the segment that starts at vertex `index` of `part`.
bool IsOnTheRight(std::span<const Vertex> part, size_t index, double t, const Vertex& point) {
  const Vertex& a = part[index];
  const Vertex& b = part[index + 1];
  if (t == 1 || SameXY(a, b)) {
    const auto next = std::find_if(part.begin() + index + 1, part.end(), [&](auto& v) { return !SameXY(v, b); });
    if (next != part.end()) {
      if (SameXY(a, b)) return Cross(b, *next, point) < 0;
      // A point that is nearest to a corner is on its outer side, whatever either segment alone would say.
      const double turn = Cross(a, b, *next);
      if (turn != 0 && !SameXY(point, b)) return turn > 0;
    }
  }
  return Cross(a, b, point) < 0;
}

template <Metric kMetric>
CurveHit FindNearestPoint(CurveView curve, const Vertex& point) {
  CurveHit hit;
  Foot best;
  std::span<const Vertex> best_part;
  size_t best_index = 0;
  size_t best_part_index = 0;
  double length = 0;
  for (size_t p = 0; p < curve.PartCount(); ++p) {
    const std::span<const Vertex> part = curve.Part(p);
    const size_t last = part.size() - 1;
    for (size_t i = 0; i < std::max<size_t>(last, 1); ++i) {
      const Vertex& end = part[std::min(i + 1, last)];
      const Foot foot = FootOn<kMetric>(part[i], end, point);
      const double segment = SegmentLength(part[i], end, kMetric);
      if (foot.squared_distance < best.squared_distance) {
        best = foot;
        best_part = part;
        best_part_index = p;
        best_index = i;
        hit.along = length + foot.t * segment;
      }
      length += segment;
    }
  }
  if (best_part.empty()) return hit;
  hit.distance = std::sqrt(best.squared_distance);
  hit.fraction = length > 0 ? hit.along / length : 0;
  hit.starts_part = best_part_index > 0 && best_index == 0 && best.t == 0;
  hit.point = best_part[best_index];
  if (best_part.size() > 1) {
    hit.point = Interpolate(best_part[best_index], best_part[best_index + 1], best.t);
    hit.right_side = IsOnTheRight(best_part, best_index, best.t, point);
  }
  return hit;
}

/// A place on a curve: a share `t` of the way from vertex `index` to the next.
struct Place {
  size_t part = 0;
  size_t index = 0;
  double t = 0;
};

/// Which of the two segments that meet at a place it is taken to lie on.
enum class Lean { kBack, kForward };

/// The place `along` from the start, on a segment that has a length if the curve has one.
Place FindPlace(CurveView curve, double along, Lean lean, Metric metric) {
  const std::span<const Vertex> vertices = curve.Vertices();
  Place last;
  double start = 0;
  for (size_t part = 0; part < curve.PartCount(); ++part) {
    for (size_t i = curve.PartBegin(part), stop = curve.PartEnd(part); i + 1 < stop; ++i) {
      const double segment = SegmentLength(vertices[i], vertices[i + 1], metric);
      if (segment == 0) continue;
      const double end = start + segment;
      if (along < end) return {part, i, ClampFraction((along - start) / segment)};
      last = {part, i, 1};
      if (along == end && lean == Lean::kBack) return last;
      start = end;
    }
  }
  return last;
}

/// The place at a fraction. A fraction past that of the end of a part, however little, lies on the next part, even
/// where it comes to the same length from the start.
Place FindPlaceAt(CurveView curve, double fraction, double length, Metric metric) {
  const double along = fraction * length;
  const Place back = FindPlace(curve, along, Lean::kBack, metric);
  const bool ends_part = back.t == 1 && back.index + 2 == curve.PartEnd(back.part) && back.part + 1 < curve.PartCount();
  return ends_part && fraction > along / length ? FindPlace(curve, along, Lean::kForward, metric) : back;
}

Vertex VertexAt(CurveView curve, const Place& place) {
  const std::span<const Vertex> vertices = curve.Vertices();
  return place.t == 0 ? vertices[place.index] : Interpolate(vertices[place.index], vertices[place.index + 1], place.t);
}

Place EndPlace(CurveView curve) { return {curve.PartCount() - 1, curve.Vertices().size() - 1, 0}; }

void AppendForward(CurveView curve, double from, double to, std::vector<Vertex>& vertices,
                   std::vector<uint32_t>* breaks, Metric metric) {
  const double length = from == 0 && to == 1 ? 0 : Length(curve, metric);
  const Place first = from == 0 ? Place{} : FindPlace(curve, from * length, Lean::kForward, metric);
  const Place last = to == 1 ? EndPlace(curve) : FindPlace(curve, to * length, Lean::kBack, metric);
  vertices.push_back(VertexAt(curve, first));
  const size_t stop = last.t > 0 ? last.index + 1 : last.index;
  size_t part = first.part;
  for (size_t i = first.index + 1; i < stop; ++i) {
    if (i == curve.PartEnd(part)) {
      ++part;
      if (breaks) breaks->push_back(static_cast<uint32_t>(vertices.size()));
    }
    vertices.push_back(curve.Vertices()[i]);
  }
  vertices.push_back(stop > first.index ? VertexAt(curve, last) : VertexAt(curve, first));
}

}  // namespace

double Length(CurveView curve, Metric metric) {
  double length = 0;
  curve.ForEachSegment([&](const Vertex& a, const Vertex& b) { length += SegmentLength(a, b, metric); });
  return length;
}

CurveHit NearestPoint(CurveView curve, const Vertex& point, Metric metric) {
  return metric == Metric::k3D ? FindNearestPoint<Metric::k3D>(curve, point)
                               : FindNearestPoint<Metric::k2D>(curve, point);
}

Vertex PointAt(CurveView curve, double fraction, Metric metric) {
  if (!(fraction > 0)) return curve.Vertices().front();
  if (fraction >= 1) return curve.Vertices().back();
  return VertexAt(curve, FindPlaceAt(curve, fraction, Length(curve, metric), metric));
}

Heading TangentAt(CurveView curve, double fraction) {
  const double length = Length(curve);
  if (!(length > 0)) return {};
  const Place place = FindPlaceAt(curve, ClampFraction(fraction), length, Metric::k2D);
  const Vertex& a = curve.Vertices()[place.index];
  const Vertex& b = curve.Vertices()[place.index + 1];
  const double segment = Distance(a, b);
  return {(b.x - a.x) / segment, (b.y - a.y) / segment};
}

Vertex OffsetPointAt(CurveView curve, double fraction, double offset) {
  const Heading heading = TangentAt(curve, fraction);
  Vertex point = PointAt(curve, fraction);
  point.x += heading.dy * offset;
  point.y -= heading.dx * offset;
  return point;
}

void AppendSubCurve(CurveView curve, double from, double to, std::vector<Vertex>& vertices,
                    std::vector<uint32_t>* breaks, Metric metric) {
  if (curve.IsEmpty()) return;
  from = ClampFraction(from);
  to = ClampFraction(to);
  if (from == to) {
    vertices.insert(vertices.end(), 2, PointAt(curve, from, metric));
    return;
  }
  const size_t first_vertex = vertices.size();
  const size_t first_break = breaks ? breaks->size() : 0;
  AppendForward(curve, std::min(from, to), std::max(from, to), vertices, breaks, metric);
  if (from < to) return;
  std::reverse(vertices.begin() + first_vertex, vertices.end());
  if (!breaks) return;
  const std::span<uint32_t> added = std::span(*breaks).subspan(first_break);
  std::ranges::reverse(added);
  for (uint32_t& index : added) index = static_cast<uint32_t>(first_vertex + vertices.size() - index);
}

void SetMeasures(std::span<Vertex> vertices, double from, double to, std::span<const uint32_t> breaks) {
  if (vertices.empty()) return;
  const CurveView curve(vertices, breaks);
  const double length = Length(curve);
  double along = 0;
  for (size_t part = 0; part < curve.PartCount(); ++part) {
    for (size_t begin = curve.PartBegin(part), i = begin; i < curve.PartEnd(part); ++i) {
      if (i > begin) along += Distance(vertices[i - 1], vertices[i]);
      vertices[i].m = length > 0 ? std::lerp(from, to, along / length) : from;
    }
  }
  vertices.back().m = to;
}

void InterpolateMeasures(std::span<Vertex> part) {
  size_t unfilled = 0;
  for (size_t i = 0; i < part.size(); ++i) {
    if (std::isnan(part[i].m)) continue;
    const size_t first = unfilled == 0 ? 0 : unfilled - 1;
    if (i > unfilled) SetMeasures(part.subspan(first, i - first + 1), part[unfilled == 0 ? i : first].m, part[i].m);
    unfilled = i + 1;
  }
  if (unfilled == 0) return;
  for (Vertex& vertex : part.subspan(unfilled)) vertex.m = part[unfilled - 1].m;
}

void AppendGeneralized(std::span<const Vertex> part, double max_offset, std::vector<Vertex>& vertices) {
  if (part.empty()) return;
  vertices.push_back(part.front());
  // The vertices known to stay but not yet reached, nearest last. A stack, since recursion could run as deep as the
  // line is long.
  std::vector<size_t> pending;
  if (part.size() > 1) pending.push_back(part.size() - 1);
  for (size_t kept = 0; !pending.empty();) {
    const size_t next = pending.back();
    size_t farthest = next;
    double largest = max_offset * max_offset;
    for (size_t i = kept + 1; i < next; ++i) {
      const double offset = FootOn<Metric::k2D>(part[kept], part[next], part[i]).squared_distance;
      if (offset > largest) {
        largest = offset;
        farthest = i;
      }
    }
    if (farthest != next) {
      pending.push_back(farthest);
      continue;
    }
    vertices.push_back(part[next]);
    kept = next;
    pending.pop_back();
  }
}

void AppendDensified(std::span<const Vertex> part, double max_length, std::vector<Vertex>& vertices) {
  // A stray coordinate must not exhaust memory.
  constexpr double kMostPieces = 1e6;
  for (size_t i = 0; i < part.size(); ++i) {
    if (i > 0 && max_length > 0) {
      const double pieces = std::min(std::ceil(Distance(part[i - 1], part[i]) / max_length), kMostPieces);
      for (int piece = 1; piece < pieces; ++piece)
        vertices.push_back(Interpolate(part[i - 1], part[i], piece / pieces));
    }
    vertices.push_back(part[i]);
  }
}

}  // namespace kovu
