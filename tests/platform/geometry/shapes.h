/*
 * Builds shapes from lists of vertices and takes them apart again into plain vectors, so that
 * tests can compare whole parts with ==.
 */
#pragma once

#include <ostream>
#include <vector>

#include "platform/geometry/geometry.h"

namespace kovu {

using Path = std::vector<Vertex>;

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Vertex.
inline void PrintTo(const Vertex& v, std::ostream* out) {
  *out << "(" << v.x << " " << v.y << " " << v.z << " " << v.m << ")";
}

inline Ref<Geometry> ShapeOf(GeometryType type, const std::vector<Path>& parts) {
  auto shape = Make<Geometry>(type);
  for (const Path& part : parts) shape->AddPart(part);
  return shape;
}

inline std::vector<Path> PartsOf(const Geometry& shape) {
  std::vector<Path> parts;
  for (size_t i = 0; i < shape.PartCount(); ++i) parts.emplace_back(shape.Part(i).begin(), shape.Part(i).end());
  return parts;
}

/// Clockwise.
inline Path Square(double x, double y, double side) {
  // Five vertices: the first is repeated to close the ring.
  return {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}, {x, y}};
}

inline Path Reversed(const Path& path) { return {path.rbegin(), path.rend()}; }

}  // namespace kovu
