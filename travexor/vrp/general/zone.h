#pragma once

#include <memory>
#include <span>

#include "travexor/vrp/general/stop.h"
#include "travexor/vrp/model/distance_calc.h"

namespace VRP::General {

struct Zone_value {
  double cost = 0;
  Point seed{};
};

/// Measures how well one route's orders keep to its zone, or to each other.
class Zone {
 public:
  virtual ~Zone() = default;

  /// For a copy of the route; it keeps the current value.
  virtual std::unique_ptr<Zone> clone() const = 0;
  /// Takes the orders among `stops` as the route's own.
  virtual Zone_value evaluate_route(std::span<const Stop> stops) = 0;
  /// The value that the route would have with these orders added.
  virtual Zone_value evaluate_with(std::span<const Order* const> added) const = 0;
  /// How far the order is from the zone, or from the route's seed.
  virtual double distance_to_order(const Order& order) const = 0;
};

/// The static evaluator for a route with a zone, else the dynamic one when `clustering` is set, else null.
std::unique_ptr<Zone> make_zone_evaluator(const Route& route, const Distance_calc& distance_calc, bool clustering);

}  // namespace VRP::General
