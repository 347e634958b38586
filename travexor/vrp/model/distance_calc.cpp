/*
 * Measures direct and rectilinear distances, on a sphere or in a plane. The shared
 * `manhattan_distance` takes the x difference through a virtual call, so that longitudes can wrap,
 * and hands both differences to `manhattan_length`. On the sphere that length depends on the
 * factor that `set_extent` computes; until then longitudes count in full, as at the equator.
 */
#include "travexor/vrp/model/distance_calc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VRP {
namespace {

constexpr double kEarthRadius = 6378137.0;
constexpr double kFullTurn = 2 * std::numbers::pi;

}  // namespace

double Distance_calc::manhattan_distance(Point p, Point q) const {
  return manhattan_length(x_difference(p.x, q.x), std::abs(p.y - q.y));
}

double Distance_calc::x_difference(double a, double b) const { return std::abs(a - b); }

double Geographic_distance_calc::x_difference(double a, double b) const {
  // Whole turns are dropped first. Longitudes 3.1 and -3.1 differ by 6.2, but the short way is 2 *
  // pi - 6.2, about 0.083.
  const double east = std::fmod(std::abs(a - b), kFullTurn);
  return std::min(east, kFullTurn - east);
}

double Geographic_distance_calc::distance(Point p, Point q) const {
  // The cosine of a zero angle can round to just below 1, which would be a tenth of a meter.
  if (p == q) return 0;
  const double cosine = std::cos(p.x - q.x) * std::cos(p.y) * std::cos(q.y) + std::sin(p.y) * std::sin(q.y);
  // Rounding can push the cosine just outside [-1, 1], where `acos` would give NaN.
  return std::acos(std::clamp(cosine, -1.0, 1.0)) * kEarthRadius;
}

double Geographic_distance_calc::manhattan_length(double dx, double dy) const {
  return (mean_cos_latitude_ * dx + dy) * kEarthRadius;
}

void Geographic_distance_calc::set_extent(const Extent& extent) {
  Distance_calc::set_extent(extent);
  const double south = extent.min.y;
  const double north = extent.max.y;
  // The mean of the cosine over the latitude band, by its integral: from 0 to pi / 6 it is 0.5 /
  // 0.5236, about 0.955. A band of no height would give 0 / 0, so it takes the cosine itself.
  mean_cos_latitude_ = north == south ? std::cos(south) : (std::sin(north) - std::sin(south)) / (north - south);
}

double Projected_distance_calc::distance(Point p, Point q) const { return std::hypot(p.x - q.x, p.y - q.y); }

double Projected_distance_calc::manhattan_length(double dx, double dy) const { return std::abs(dx) + std::abs(dy); }

}  // namespace VRP
