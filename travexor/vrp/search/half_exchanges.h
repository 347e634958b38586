#pragma once

#include <optional>
#include <span>
#include <vector>

#include "travexor/vrp/search/neighborhood.h"

namespace VRP::General {

/// For one routed order: what its route would be with each other order in its place. The row holds until that route
/// changes, except that an order entering or leaving the pool must be tried again.
class Half_exchange_row {
 public:
  bool is_current(const Neighborhood& neighborhood, const Order_record& leaving) const {
    return version_ == neighborhood.version(*leaving.route);
  }

  /// Forgets every entry.
  void reset(const Neighborhood& neighborhood, const Order_record& leaving);
  void evaluate_half_exchanges(const Route_record& route, std::span<Order_record* const> entering);

  /// Null when the order cannot take the place.
  const Placed_order* find(const Order_record& entering) const {
    const int slot = removal_ ? slots_[entering.index()] : kNone;
    return slot < 0 ? nullptr : &entries_[slot];
  }
  /// The stops that leave the route; only for a row that has entries.
  const Change_record& leaving_stops() const { return removal_->changes; }

 private:
  static constexpr int kFilteredOut = -2;

  void apply_filter(const Neighbor_filter& filter);
  std::optional<Placed_order> evaluate_half_exchange(const Route_record& route, Order_record& entering) const;

  int version_ = kNone;
  std::optional<Removal> removal_;
  std::vector<int> slots_;  ///< By order index: the entry, `kNone` or `kFilteredOut`.
  std::vector<Placed_order> entries_;
};

}  // namespace VRP::General
