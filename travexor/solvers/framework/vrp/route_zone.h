#pragma once

#include <vector>

#include "travexor/solvers/framework/vrp/engine_coordinates.h"
#include "travexor/vrp/model/distance_calc.h"
#include "travexor/vrp/model/route.h"

namespace kovu {

class Geometry;

/// The area that a route is meant to stay in, as the engine asks about it: inside costs nothing; outside, a hard zone
/// is closed and a soft one costs the distance to its edge in meters, by the problem's distance calculator. Holes, the
/// space between the parts of a multipart polygon and the rings themselves are outside. The rings are kept as plain
/// points in the engine's coordinates, as its points come, so that the engine's many questions allocate nothing.
class PolygonZone final : public VRP::Route::Zone {
 public:
  /// The polygon is in the network's coordinates, which `coordinates` bring to the engine's. The distance calculator
  /// must outlive the zone.
  PolygonZone(const Geometry& polygon, bool hard, const EngineCoordinates& coordinates,
              const VRP::Distance_calc& distances);

  double penalty_at(VRP::Point point) const override;
  bool Contains(VRP::Point point) const;

 private:
  std::vector<std::vector<VRP::Point>> rings_;
  bool hard_;
  const VRP::Distance_calc& distances_;
};

}  // namespace kovu
