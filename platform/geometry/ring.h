#pragma once

// The rings of polygons as plain vertices. A ring's last vertex repeats its first; one that does not is read as if it
// did. Outer rings run clockwise and holes counter-clockwise.

#include <cstddef>
#include <span>
#include <vector>

#include "platform/geometry/curve.h"

namespace kovu {

/// Positive for a clockwise ring.
double SignedArea(std::span<const Vertex> ring);

enum class RingSide { kOutside, kBoundary, kInside };

RingSide SideOfRing(std::span<const Vertex> ring, const Vertex& point);

/// One connected piece of a polygon, as indexes of its parts.
struct RingGroup {
  size_t outer = 0;
  std::vector<size_t> holes;
};

/// Sorts rings into outer rings and their holes by how they nest, whichever way they run. Rings that cross each other
/// are both outer rings.
std::vector<RingGroup> GroupRings(CurveView rings);

/// Appends `ring`, closed and running the way that is asked for.
void AppendOrientedRing(std::span<const Vertex> ring, bool clockwise, std::vector<Vertex>& vertices);

}  // namespace kovu
