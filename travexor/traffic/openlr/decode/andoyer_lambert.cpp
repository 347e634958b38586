/*
 * Takes half the central angle between the points on a sphere, then corrects the arc for the
 * flattening of the ellipsoid; the whole-metre function rounds that result.
 */
#include "travexor/traffic/openlr/decode/andoyer_lambert.h"

#include <cmath>
#include <numbers>

namespace kovu::openlr {
namespace {

constexpr double kSemiMajorAxis = 6378137.0;
constexpr double kFlattening = 0.0033528106647474805;
constexpr double kRadiansPerDegree = std::numbers::pi / 180;

double Squared(double v) { return v * v; }

}  // namespace

double AndoyerLambertDistance(LonLat a, LonLat b) {
  if (a == b) return 0;
  const double f = (a.y + b.y) / 2 * kRadiansPerDegree;
  const double g = (b.y - a.y) / 2 * kRadiansPerDegree;
  const double l = (b.x - a.x) / 2 * kRadiansPerDegree;
  // s and c are the squared sine and cosine of half the central angle. Because l enters through
  // squares, longitudes 179.9 and -179.9 count as 0.2 degrees apart.
  const double s = Squared(std::sin(g)) * Squared(std::cos(l)) + Squared(std::cos(f)) * Squared(std::sin(l));
  const double c = Squared(std::cos(g)) * Squared(std::cos(l)) + Squared(std::sin(f)) * Squared(std::sin(l));
  // The terms below divide by s, c and omega, so a zero in one of them has to leave before that.
  if (s == 0 || c == 0) return 0;
  const double omega = std::atan(std::sqrt(s / c));
  if (omega == 0) return 0;
  const double r = std::sqrt(s * c) / omega;
  const double d = 2 * omega * kSemiMajorAxis;
  const double h1 = (3 * r - 1) / (2 * c);
  const double h2 = (3 * r + 1) / (2 * s);
  return d * (1 + kFlattening * h1 * Squared(std::sin(f)) * Squared(std::cos(g)) -
              kFlattening * h2 * Squared(std::cos(f)) * Squared(std::sin(g)));
}

int32_t GeodesicDistance(LonLat a, LonLat b) { return static_cast<int32_t>(std::lround(AndoyerLambertDistance(a, b))); }

}  // namespace kovu::openlr
