#pragma once

#include "platform/framework/units.h"
#include "platform/geometry/spatial_reference.h"

namespace kovu {

inline constexpr double kDefaultMaxSnapMeters = 5000;

/// Turns search tolerances into the map units of one network.
class MapTolerances {
 public:
  MapTolerances(Ref<SpatialReference> reference, const Envelope& extent);

  const Ref<SpatialReference>& Reference() const { return reference_; }

  /// A value in units that are no length counts as map units. 0 for one that is not positive or cannot be converted.
  double ConvertTolerance(double value, Units units) const;
  /// The tolerances of the last and of the first round of a search. Each chooses one where the conversion gives 0.
  double Maximum(double value, Units units) const;
  double Initial(double value, Units units, double maximum) const;

 private:
  bool HasCoordinateSystem() const { return !reference_->IsUnknown(); }
  double FromMeters(double meters) const;

  Ref<SpatialReference> reference_;
  double average_extent_;
};

/// The straight line between two places in one system: on the plane or the sphere, and 0 in the unknown system.
double HorizontalDistanceInMetres(const Vertex& a, const Vertex& b, const SpatialReference* reference);

}  // namespace kovu
