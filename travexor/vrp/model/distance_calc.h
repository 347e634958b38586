#pragma once

#include "travexor/vrp/model/point.h"

namespace VRP {

/// Straight-line measures in meters, for zones and clustering.
class Distance_calc {
 public:
  virtual ~Distance_calc() = default;

  virtual bool is_projected() const = 0;
  virtual double distance(Point p, Point q) const = 0;
  /// Length of a pair of non-negative coordinate differences.
  virtual double manhattan_length(double dx, double dy) const = 0;
  virtual void set_extent(const Extent& extent) { extent_ = extent; }

  const Extent& extent() const { return extent_; }
  double manhattan_distance(Point p, Point q) const;

 protected:
  /// How far apart two x coordinates lie, not below 0.
  virtual double x_difference(double a, double b) const;

 private:
  Extent extent_;
};

/// Measures on a sphere. Rectilinear measures scale longitudes by one factor for the whole extent.
class Geographic_distance_calc final : public Distance_calc {
 public:
  bool is_projected() const override { return false; }
  double distance(Point p, Point q) const override;
  double manhattan_length(double dx, double dy) const override;
  void set_extent(const Extent& extent) override;

 protected:
  /// The short way round, so that two points on either side of the antimeridian lie as close as they are.
  double x_difference(double a, double b) const override;

 private:
  double mean_cos_latitude_ = 1;
};

/// Measures in the plane.
class Projected_distance_calc final : public Distance_calc {
 public:
  bool is_projected() const override { return true; }
  double distance(Point p, Point q) const override;
  double manhattan_length(double dx, double dy) const override;
};

}  // namespace VRP
