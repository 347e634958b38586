#pragma once

#include "platform/cartography/drawing/page.h"
#include "platform/geometry/spatial_reference.h"

namespace kovu::carto::drawing {

/// Lays an extent on the page, north up. Degrees of longitude are narrowed as they are at the middle latitude.
class Viewport {
 public:
  /// The height is chosen to suit the extent.
  Viewport(Envelope extent, Ref<SpatialReference> reference, double width);
  /// A page of a given size, without margins, that the extent fills as far as its shape allows.
  Viewport(Envelope extent, Ref<SpatialReference> reference, PageSize size);

  const Ref<SpatialReference>& GetSpatialReference() const { return reference_; }
  PageSize Size() const { return size_; }
  PagePoint ToPage(const Vertex& vertex) const {
    return {size_.width / 2 + (vertex.x - center_.x) * x_scale_, size_.height / 2 - (vertex.y - center_.y) * y_scale_};
  }
  /// What the page shows, and `margin` points beyond.
  Envelope Bounds(double margin) const;
  /// On the ground, at the middle of the page; 0 when the units are unknown.
  double MetersPerPoint() const;

 private:
  Ref<SpatialReference> reference_;
  PageSize size_;
  Vertex center_;
  /// Points per map unit.
  double x_scale_;
  double y_scale_;
};

}  // namespace kovu::carto::drawing
