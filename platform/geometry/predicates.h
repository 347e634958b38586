#pragma once

// Orientation and in-circle tests whose sign is always right. They answer from plain arithmetic when its error bound
// allows, and otherwise from exact sums of floating-point numbers, so a triangulation never sees a contradiction.

#include "platform/geometry/vertex.h"

namespace kovu {

/// Positive when `c` lies to the left of the line from `a` to `b`, negative to the right, exactly 0 when the three are
/// collinear. The magnitude is about twice the area of the triangle.
double Orient2d(const Vertex& a, const Vertex& b, const Vertex& c);

/// Positive when `d` lies strictly inside the circle through `a`, `b` and `c`, which run counter-clockwise; negative
/// outside, exactly 0 on it.
double InCircle(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d);

}  // namespace kovu
