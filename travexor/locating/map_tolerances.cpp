#include "travexor/locating/map_tolerances.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kovu {
namespace {

/// The sphere of the WGS 84 equatorial radius, as the other great-circle distances take it.
constexpr double kEarthRadius = 6378137;
constexpr double kMetersPerRadian = 111111.11111111 * 180 / std::numbers::pi;
/// Degrees of longitude are shorter than those of latitude, so an angular tolerance is made a little wider.
constexpr double kAngularMargin = 1.1;

constexpr double kLeastInitialMeters = 50;
constexpr double kMostInitialMeters = 200;
constexpr double kMaximumPerInitial = 128;
constexpr double kExtentPerMaximum = 16;

}  // namespace

MapTolerances::MapTolerances(Ref<SpatialReference> reference, const Envelope& extent)
    : reference_(std::move(reference)), average_extent_((extent.Width() + extent.Height()) / 2) {}

double MapTolerances::FromMeters(double meters) const {
  if (const double radians = reference_->RadiansPerUnit(); radians > 0)
    return meters / kMetersPerRadian / radians * kAngularMargin;
  return reference_->MetersPerUnit() > 0 ? meters / reference_->MetersPerUnit() : 0;
}

double MapTolerances::ConvertTolerance(double value, Units units) const {
  if (!(value > 0)) return 0;
  const double least = HasCoordinateSystem() ? reference_->XYTolerance() : 0;
  if (!IsLengthUnit(units) || units == Units::kDecimalDegrees)
    return std::min(std::max(value, least), average_extent_ / 2);
  return std::max(FromMeters(value * MetersPerUnit(units)), least);
}

double MapTolerances::Maximum(double value, Units units) const {
  if (const double given = ConvertTolerance(value, units); given > 0) return given;
  return HasCoordinateSystem() ? ConvertTolerance(kDefaultMaxSnapMeters, Units::kMeters)
                               : average_extent_ / kExtentPerMaximum;
}

double MapTolerances::Initial(double value, Units units, double maximum) const {
  const double given = ConvertTolerance(value, units);
  const double chosen =
      std::clamp(maximum / kMaximumPerInitial, FromMeters(kLeastInitialMeters), FromMeters(kMostInitialMeters));
  return std::min(given > 0 ? given : chosen, maximum);
}

double HorizontalDistanceInMetres(const Vertex& a, const Vertex& b, const SpatialReference* reference) {
  if (!reference || SameXY(a, b)) return 0;
  if (!reference->IsGeographic()) return Distance(a, b) * reference->MetersPerUnit();
  // The haversine form of the great-circle distance: the law of cosines loses every distance below about 0.1 m to
  // rounding, so that a place on its street would lie 0.095 m from it, and one 5 cm away none.
  const double radians = reference->RadiansPerUnit();
  const double north = std::sin((b.y - a.y) * radians / 2);
  const double east = std::sin((b.x - a.x) * radians / 2);
  const double share = north * north + std::cos(a.y * radians) * std::cos(b.y * radians) * east * east;
  return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(share)));
}

}  // namespace kovu
