#pragma once

/// Measured polylines: the shapes of source features, and the pieces of them that edges cover.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "travexor/directions/core/model/azimuth.h"

namespace kovu::travexor::directions {

/// Along a polyline neither `m` nor `d` decreases.
struct polyline_vertex : point {
  int32_t part = 0;
  double m = 0;  ///< Length along the piece, in network units.
  double d = 0;  ///< Position along the source feature, as in an edge's `from_position`.
};

using vertex_span = std::span<const polyline_vertex>;

/// Seen in the direction of travel.
enum class side_of_travel : uint32_t { left = 1, right = 2 };

double SquaredDistance(point a, point b);
double PointDistance(point a, point b);

polyline_vertex LerpVertex(const polyline_vertex& a, const polyline_vertex& b, double t);
/// The point of the segment a-b at a position `d`, kept within the segment.
polyline_vertex VertexAtPosition(const polyline_vertex& a, const polyline_vertex& b, double d);

/// The point of a polyline, which must not be empty, at a measure or a position. Where several vertices at its ends
/// have that value, the `FromStart` forms prefer the first vertex and the others the last.
polyline_vertex FindVertexAtMeasureFromStart(vertex_span line, double m);
polyline_vertex FindVertexAtMeasure(vertex_span line, double m);
polyline_vertex FindVertexAtPositionFromStart(vertex_span line, double d);
polyline_vertex FindVertexAtPosition(vertex_span line, double d);

/// The piece between the positions d0 <= d1, measured from 0 to `length`. Of a piece that spans several parts only the
/// longest part is kept. Moves the piece's end vertices in `vertices`, which must hold at least two.
vertex_span CutPolyline(std::vector<polyline_vertex>& vertices, double d0, double d1, double length);

azimuth_pair PolylineChordAzimuths(vertex_span line);
/// The headings over the first and the last `reach` (in units of `m`) of the piece between the positions from <= to.
azimuth_pair EdgeAzimuths(vertex_span line, double from, double to, double reach);
/// The same in the direction of travel, which may be against the polyline.
azimuth_pair TraversalAzimuths(vertex_span line, double from, double to, double reach);

point ClosestPointOnSegment(point a, point b, point q);
/// None when `q` lies on the line through `a` and `b`.
std::optional<side_of_travel> SideOfPoint(point a, point b, point q);
std::optional<side_of_travel> FlipSide(std::optional<side_of_travel> side);

struct nearest_segment {
  size_t index = 0;  ///< Of the segment's first vertex.
  point nearest;
  double squared_distance = 0;
};

/// The earliest of the nearest segments within `tolerance` of `q`.
std::optional<nearest_segment> NearestSegment(vertex_span line, point q, double tolerance);

}  // namespace kovu::travexor::directions
