#pragma once

#include <span>
#include <vector>

#include "platform/geometry/geometry.h"

namespace kovu {

/// Puts the line of one route together from the shapes of its edges, with a part for each leg.
class RouteShape {
 public:
  /// The line is always M-aware; without `with_measures` its measures are missing.
  RouteShape(Ref<SpatialReference> reference, bool has_z, bool with_measures);

  /// The measures run from `from` at the edge's start to `to` at its end.
  void AddEdge(const Geometry& edge, double from, double to);
  /// Makes the edges since the last leg a part, without the vertices that repeat the one before.
  void EndLeg();
  /// The legs that were ended.
  const Ref<Geometry>& Line() const { return line_; }

 private:
  bool Differ(const Vertex& a, const Vertex& b) const;

  Ref<Geometry> line_;
  bool with_measures_;
  Precision precision_;
  std::vector<Vertex> leg_;
  std::vector<Vertex> kept_;
};

}  // namespace kovu
