#pragma once

#include "platform/com/ref.h"
#include "platform/geometry/topology.h"
#include "travexor/vrp/model/route.h"

namespace kovu {
class Geometry;
}

namespace kovu::lmd {

/// A polygon that a route is meant to stay in: outside a hard zone is forbidden, outside a soft one costs the distance
/// to its edge in meters. The engine gives points as the polygon's coordinates times `scale`; on a geographic network
/// those are degrees, and the distance is the great circle's.
class PolygonZone final : public VRP::Route::Zone {
 public:
  PolygonZone(const Geometry& polygon, double scale, bool hard, bool geographic);

  double penalty_at(VRP::Point point) const override;

 private:
  mutable PreparedGeometry prepared_;
  Ref<Geometry> polygon_;
  double scale_;
  bool hard_;
  bool geographic_;
};

}  // namespace kovu::lmd
