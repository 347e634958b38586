#pragma once

#include <span>

#include "engines/polygons/facility_polygon_result.h"
#include "engines/polygons/service_area_line_record.h"
#include "platform/geometry/geometry.h"

namespace kovu {

/// The plane that service-area polygons are drawn in. On a map in degrees a degree east is shorter on the ground than
/// one north, by the cosine of the latitude; this frame scales x by that cosine at one latitude, so that a cell is
/// square on the ground and a trim reaches as far east and west as north and south. Its units are those of the map
/// north. On any other map it is the map itself, and nothing is copied or changed.
class GroundFrame {
 public:
  GroundFrame() = default;
  /// x is multiplied by `east_scale`, which lies in (0, 1].
  explicit GroundFrame(double east_scale) : east_scale_(east_scale) {}

  bool IsMap() const { return east_scale_ == 1; }

  double X(double map_x) const { return map_x * east_scale_; }
  Vertex In(const Vertex& point) const { return {point.x * east_scale_, point.y, point.z, point.m}; }
  void In(ServiceAreaLineRecord& record) const;
  void In(std::span<ServiceAreaLineRecord> records) const;
  void In(std::span<Vertex> points) const;
  /// A copy in the frame; the shape itself on the map.
  Ref<Geometry> In(const Ref<Geometry>& shape) const;

  /// Takes shapes made in the frame back to the map, in place.
  void Out(Geometry& shape) const;
  void Out(FacilityPolygonResult& result) const;
  void Out(FacilityPolygonResults& results) const;

 private:
  double east_scale_ = 1;
};

}  // namespace kovu
