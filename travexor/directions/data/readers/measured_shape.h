#pragma once

#include <vector>

#include "platform/geometry/geometry.h"
#include "travexor/directions/core/model/polyline.h"
#include "travexor/directions/data/core_names.h"

namespace kovu::DirectionsX {

/// A stretch of a feature's shape in the form that the core measures on. Longitudes are shrunk to the length that they
/// have at the feature's latitude, so that headings are true, as the network's own are.
class MeasuredShape {
 public:
  /// Takes the stretch between two positions, in either order, which is `length` long. Its `line` is empty when the
  /// shape or the stretch has no length.
  void MeasureShape(const Geometry& shape, double from, double to, double length);

  /// In the digitized direction.
  vertex_span line() const { return line_; }
  /// Of a unit of the line; 0 when the shape's spatial reference is unknown.
  double meters_per_unit() const { return meters_per_unit_; }
  /// Where a point in the shape's spatial reference lies beside the line.
  point Place(const Vertex& vertex) const { return {vertex.x * x_scale_, vertex.y}; }
  /// In the shape's spatial reference: all that lies within this many meters of the line, and more.
  Envelope Surroundings(double meters) const;

 private:
  void TakeUnits(const Geometry& shape);

  std::vector<polyline_vertex> vertices_;
  vertex_span line_;
  double x_scale_ = 1;
  double meters_per_unit_ = 0;
};

}  // namespace kovu::DirectionsX
