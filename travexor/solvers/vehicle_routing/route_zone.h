#pragma once

#include <vector>

#include "travexor/vrp/model/distance_calc.h"
#include "travexor/vrp/model/route.h"

namespace kovu {
class Geometry;
}

namespace kovu::vrp {

/// The area of a RouteZones row, as the engine asks about it: inside costs nothing; outside, a hard zone is closed and
/// a soft one costs the straight distance to its edge. The rings are kept as plain points, so that the engine's many
/// questions allocate nothing.
class RouteZone final : public VRP::Route::Zone {
 public:
  /// The distance calculator must outlive the zone.
  RouteZone(const Geometry& polygon, bool hard, const VRP::Distance_calc& distances);

  double penalty_at(VRP::Point point) const override;
  bool Contains(VRP::Point point) const;

 private:
  std::vector<std::vector<VRP::Point>> rings_;
  bool hard_;
  const VRP::Distance_calc& distances_;
};

}  // namespace kovu::vrp
