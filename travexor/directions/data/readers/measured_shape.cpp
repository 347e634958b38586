/*
 * Turns a feature's shape into a measured line and gives the area to search around it.
 * MeasureShape settles the scales, adds up the length over the parts and then cuts out the
 * stretch. Place and Surroundings rely on the scales that it leaves behind.
 */
#include "travexor/directions/data/readers/measured_shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kovu::DirectionsX {

// For degrees at latitude 60, the x scale is 0.5 and a unit is 110000 m. Without a spatial
// reference they are 1 and 0.
void MeasuredShape::TakeUnits(const Geometry& shape) {
  constexpr double kMetersPerRadian = 110000 * 180 / std::numbers::pi;
  constexpr double kScaleAtPole = 1e-6;
  const SpatialReference* reference = shape.GetSpatialReference();
  const double radians = reference ? reference->RadiansPerUnit() : 0;
  x_scale_ = std::max(std::cos(shape.FromPoint().y * radians), kScaleAtPole);
  meters_per_unit_ = reference && reference->IsProjected() ? reference->MetersPerUnit() : radians * kMetersPerRadian;
}

void MeasuredShape::MeasureShape(const Geometry& shape, double from, double to, double length) {
  line_ = {};
  vertices_.clear();
  if (shape.VertexCount() < 2 || from == to) return;
  TakeUnits(shape);

  // Positions are fractions of the length in the shape's own coordinates.
  double total = 0;
  for (size_t part = 0; part < shape.PartCount(); ++part) {
    const std::span<const Vertex> path = shape.Part(part);
    for (size_t i = 0; i < path.size(); ++i) {
      // The gap between two parts adds no length.
      if (i > 0) total += Distance(path[i - 1], path[i]);
      vertices_.push_back({Place(path[i]), static_cast<int32_t>(part), 0, total});
    }
  }
  if (total == 0) return;
  for (polyline_vertex& vertex : vertices_) {
    vertex.d /= total;
    vertex.m = vertex.d * length;
  }
  const auto [low, high] = std::minmax(from, to);
  line_ = low == 0 && high == 1 ? vertex_span(vertices_) : CutPolyline(vertices_, low, high, length);
}

Envelope MeasuredShape::Surroundings(double meters) const {
  Envelope bounds;
  for (const polyline_vertex& vertex : line_) bounds.Add(Vertex{vertex.x / x_scale_, vertex.y});
  // At latitude 60, 1100 m give 0.01 degrees in y and 0.02 in x. The meters per unit must not be
  // 0.
  const double margin = meters / meters_per_unit_;
  return bounds.Expanded(margin / x_scale_, margin);
}

}  // namespace kovu::DirectionsX
