/*
 * Measures how widely a route's orders spread around their mean point. `evaluate_route` must run
 * first: it loads the coordinates and fixes the seed that `distance_to_order` measures from.
 * `evaluate_with` then prices extra orders against a shifted mean, without changing that seed or
 * the stored coordinates.
 */
#include "travexor/vrp/zones/dynamic_seed_zone.h"

#include <cmath>

namespace VRP::General {

Zone_value Dynamic_seed_zone::evaluate_route(std::span<const Stop> stops) {
  xs_.clear();
  ys_.clear();
  for (const Stop& stop : stops) {
    if (!stop.is_order()) continue;
    xs_.add(stop.location().x);
    ys_.add(stop.location().y);
  }
  xs_.prepare();
  ys_.prepare();
  const Zone_value value = evaluate_with({});
  seed_ = value.seed;
  return value;
}

Zone_value Dynamic_seed_zone::evaluate_with(std::span<const Order* const> added) const {
  const double count = xs_.size() + added.size();
  // Without orders there is no mean, and dividing would fail to give one.
  if (count == 0) return {};
  Point sum{xs_.sum(), ys_.sum()};
  for (const Order* order : added) {
    sum.x += order->location.x;
    sum.y += order->location.y;
  }
  const Point seed{sum.x / count, sum.y / count};
  // With own orders at x 0 and 4 and one added at 8, the seed moves to 4, and both the own and the
  // added deviation are 4.
  double cost = distance_calc_->manhattan_length(xs_.absolute_deviation(seed.x), ys_.absolute_deviation(seed.y));
  // Along the coordinates, as the deviations measure the route's own orders from the seed, their mean.
  for (const Order* order : added) {
    cost +=
        distance_calc_->manhattan_length(std::abs(order->location.x - seed.x), std::abs(order->location.y - seed.y));
  }
  return {cost, seed};
}

double Dynamic_seed_zone::distance_to_order(const Order& order) const {
  return distance_calc_->manhattan_distance(order.location, seed_);
}

}  // namespace VRP::General
