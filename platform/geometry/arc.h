#pragma once

// Circular arcs. A shape holds straight segments only, so an arc is densified as it enters one: no shape ever "has
// non-linear segments".

#include <optional>
#include <vector>

#include "platform/geometry/vertex.h"

namespace kovu {

/// How many segments a whole circle is cut into unless the caller says otherwise.
inline constexpr int kSegmentsPerCircle = 100;

struct CircularArc {
  Vertex center;
  Vertex from;
  Vertex to;
  double sweep = 0;  ///< Radians, positive counter-clockwise.

  /// The whole circle, clockwise from its top.
  static CircularArc Circle(const Vertex& center, double radius);
  /// The arc about `center`; the whole circle when its ends are the same.
  static CircularArc About(const Vertex& center, const Vertex& from, const Vertex& to, bool clockwise);
  /// The arc that passes `via`; none when the three points lie on one line. When its ends are the same, `via` is the
  /// far side of a whole circle.
  static std::optional<CircularArc> Through(const Vertex& from, const Vertex& via, const Vertex& to);
};

/// Appends the arc as straight segments, WITHOUT its first vertex. Z and M run evenly from one end to the other.
void AppendArc(const CircularArc& arc, std::vector<Vertex>& vertices, int segments_per_circle = kSegmentsPerCircle);

/// Goes on from the last of `vertices` through `via` to `to`: along an arc, or straight when no arc passes them.
void AppendArcThrough(const Vertex& via, const Vertex& to, std::vector<Vertex>& vertices);

}  // namespace kovu
