#pragma once

#include "travexor/vrp/general/zone.h"
#include "travexor/vrp/zones/deviation_set.h"

namespace VRP::General {

/// Sums the rectilinear distances of a route's orders from their centroid, the route's seed.
class Dynamic_seed_zone final : public Zone {
 public:
  explicit Dynamic_seed_zone(const Distance_calc& distance_calc) : distance_calc_(&distance_calc) {}

  std::unique_ptr<Zone> clone() const override { return std::make_unique<Dynamic_seed_zone>(*this); }
  Zone_value evaluate_route(std::span<const Stop> stops) override;
  Zone_value evaluate_with(std::span<const Order* const> added) const override;
  double distance_to_order(const Order& order) const override;

 private:
  const Distance_calc* distance_calc_;
  Point seed_;
  Deviation_set xs_;
  Deviation_set ys_;
};

}  // namespace VRP::General
