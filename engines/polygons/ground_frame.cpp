/*
 * Multiplies x by the scale on the way into the frame and divides by it on the way out, leaving y
 * and the costs alone: at 0.5, x = 10 becomes 5, then 10 again. Nothing marks a shape as
 * converted, so each must go through a direction just once.
 */
#include "engines/polygons/ground_frame.h"

namespace kovu {

void GroundFrame::In(ServiceAreaLineRecord& record) const {
  record.from_x *= east_scale_;
  record.to_x *= east_scale_;
}

void GroundFrame::In(std::span<ServiceAreaLineRecord> records) const {
  if (IsMap()) return;
  for (ServiceAreaLineRecord& record : records) In(record);
}

void GroundFrame::In(std::span<Vertex> points) const {
  if (IsMap()) return;
  for (Vertex& point : points) point.x *= east_scale_;
}

Ref<Geometry> GroundFrame::In(const Ref<Geometry>& shape) const {
  if (IsMap() || !shape) return shape;
  // The caller's shape is held by reference and must stay in map units, so only the copy is
  // scaled.
  Ref<Geometry> scaled = shape->Copy();
  In(scaled->MutableVertices());
  return scaled;
}

void GroundFrame::Out(Geometry& shape) const {
  if (IsMap()) return;
  for (Vertex& point : shape.MutableVertices()) point.x /= east_scale_;
}

void GroundFrame::Out(FacilityPolygonResult& result) const {
  if (IsMap()) return;
  for (const Ref<Geometry>& polygon : result.polygons) {
    if (polygon) Out(*polygon);
  }
}

void GroundFrame::Out(FacilityPolygonResults& results) const {
  for (auto& [key, result] : results) Out(result);
}

}  // namespace kovu
