#pragma once

#include "travexor/vrp/general/zone.h"

namespace VRP::General {

/// Sums the penalties that a route's own zone puts on its orders; infinite with an order outside a hard zone.
class Static_zone_evaluator final : public Zone {
 public:
  explicit Static_zone_evaluator(const Route::Zone& zone) : zone_(&zone) {}

  std::unique_ptr<Zone> clone() const override { return std::make_unique<Static_zone_evaluator>(*this); }

  Zone_value evaluate_route(std::span<const Stop> stops) override {
    cost_ = 0;
    for (const Stop& stop : stops) {
      if (stop.is_order() && cost_ < kInfinity) cost_ += zone_->penalty_at(stop.location());
    }
    return {cost_};
  }

  Zone_value evaluate_with(std::span<const Order* const> added) const override {
    double cost = cost_;
    for (const Order* order : added) cost += distance_to_order(*order);
    return {cost};
  }

  double distance_to_order(const Order& order) const override { return zone_->penalty_at(order.location); }

 private:
  const Route::Zone* zone_;
  double cost_ = 0;
};

}  // namespace VRP::General
