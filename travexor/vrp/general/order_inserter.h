#pragma once

#include <optional>

#include "travexor/vrp/general/insertion_evaluator.h"
#include "travexor/vrp/general/insertion_positions.h"

namespace VRP::General {

/// A feasible way to put an order into a route, and the route that results.
struct Insertion {
  Placement placement{};
  Route_evaluation evaluation{};
};

/// Tries one order in one state of a route, together with the first order of its pair or the renewal that a full
/// vehicle needs. The caller has made the route's `max_order_check`. Reasons for failing are recorded on the order.
class Order_inserter {
 public:
  Order_inserter(const Route_record& route, const Route_sequence& sequence, Order_record& order);

  /// What the anchor rules allow.
  Position_range range() const { return range_; }
  std::vector<int> positions() const { return insertion_positions(sequence_, *stop_.order, range_); }

  /// With the order before the stop now at `position`, unless the value would exceed `bound`. The first order of a
  /// pair goes to `partner_position` when that is given, else to its best place.
  std::optional<Insertion> insert_order_at(int position, double bound = kInfiniteCost, int partner_position = kNone);

  std::optional<Insertion> best_insertion();

 private:
  /// The order alone at one position. Its value is only a lower bound while a partner or a renewal is missing.
  struct Trial {
    Insertion insertion;
    Position_range missing{1, 0};  ///< Where that stop may go.

    bool is_complete() const { return missing.low > missing.high; }
  };

  std::optional<Trial> check_and_cost_at(int position, double bound);
  bool check_capacity(int position, Position_range& missing) const;
  bool partner_cut_off_from_its_run(int lowest) const;
  std::optional<Insertion> complete(const Trial& trial) const;
  std::optional<Insertion> insert_with_partner(const Route_sequence& with_order, const Trial& trial) const;
  std::optional<Insertion> insert_with_renewal(const Route_sequence& with_order, const Trial& trial) const;
  void keep_better(const Insertion& candidate, std::optional<Insertion>& best) const;

  const Route_record& route_;
  const Route_sequence& sequence_;
  Stop stop_;
  Position_range range_;
  Route_order_stats stats_;
  Insertion_evaluator evaluator_;
};

/// The order's best place in the route as it is now, if the route may take it at all.
std::optional<Insertion> best_insertion(const Route_record& route, Order_record& order);

}  // namespace VRP::General
