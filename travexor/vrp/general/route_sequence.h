#pragma once

#include <memory>
#include <span>
#include <vector>

#include "travexor/vrp/general/break_placement.h"
#include "travexor/vrp/general/load_profile.h"
#include "travexor/vrp/general/route_totals.h"
#include "travexor/vrp/general/tw_algo.h"
#include "travexor/vrp/general/zone.h"

namespace VRP::General {

class Folder;

/// Where an order goes in a route, with the first order of its pair or the renewal that it needs. Positions are those
/// of the route after the insertion.
struct Placement {
  int position = kNone;
  int partner_position = kNone;
  int renewal_position = kNone;
  const Renewal* renewal = nullptr;
};

/// The stops of one route from depot to depot, with their schedule, loads and totals. Trials work on copies.
///
/// The editing operations only change the list; `evaluate` then brings everything else up to date, and what it keeps
/// is valid only while it answered 0 (or nothing but `kCapacities`).
class Route_sequence {
 public:
  /// Without any stop.
  Route_sequence(const Folder& folder, const Route& definition);

  const Route& definition() const { return *definition_; }
  int size() const { return static_cast<int>(stops_.size()); }
  bool empty() const { return stops_.empty(); }
  const Stop& operator[](int position) const { return stops_[position]; }
  Stop& operator[](int position) { return stops_[position]; }
  std::span<const Stop> stops() const { return stops_; }
  std::span<Stop> stops() { return stops_; }
  std::vector<Order_record*> orders() const;

  const Route_totals& totals() const { return totals_; }
  const Route_order_stats& order_stats() const { return stats_; }
  const Load_profile& load_profile() const { return loads_; }
  const Break_placements& breaks() const { return breaks_; }
  /// Null when the route has none.
  const Zone* zone() const { return zone_.get(); }
  /// Positions; `kNone` in a route without orders.
  int first_order() const;
  int last_order() const;
  /// The position of the other order of a pair; `kNone` when it is not in the route.
  int partner_position(int position) const { return partners_.empty() ? kNone : partners_[position]; }
  int position_of(const Order_record& order) const;
  /// The nearest stop that is no break, from `position` backwards or forwards.
  int non_break_at_or_before(int position) const;
  int non_break_at_or_after(int position) const;
  /// The travel into `position` from the previous stop that is no break.
  Impedance leg_into(int position) const;
  int renewal_count() const;
  bool anchors_hold() const;

  /// Makes `inner` the stops between the two depots.
  void assign(std::span<const Stop> inner);
  void assign_orders(std::span<Order_record* const> orders);
  void insert_stop(int position, const Stop& stop);
  void insert_order(Order_record& order, const Placement& placement);
  void remove_stop(int position);
  /// Removes the order together with the first order of its pair; answers the first position that changed.
  int remove_order(int position);
  void move_stop(int from, int to);
  void swap_stops(int a, int b);
  void remove_renewals();
  /// Removes the renewals from `position` on that have no order before or after them, and answers them. `tracked`
  /// keeps pointing at the same gap.
  std::vector<Stop> drop_redundant_renewals(int position, int* tracked = nullptr);

  /// Recomputes the legs that edits have touched, the breaks, the schedule, the loads and the totals.
  Violation_flags evaluate();

 private:
  /// Owns a polymorphic helper and clones it with the sequence.
  template <typename T>
  struct Cloned : std::unique_ptr<T> {
    explicit Cloned(std::unique_ptr<T> object) : std::unique_ptr<T>(std::move(object)) {}
    Cloned(const Cloned& other) : std::unique_ptr<T>(other ? other->clone() : nullptr) {}
    Cloned(Cloned&&) noexcept = default;
    Cloned& operator=(Cloned other) noexcept {
      this->swap(other);
      return *this;
    }
  };

  friend class Insertion_evaluator;

  void invalidate_leg(int position);
  Violation_flags compute_legs();
  Violation_flags place_breaks();
  void count_orders();
  void link_pairs();
  Violation_flags forward_pass();
  void sum_running_totals();
  Violation_flags schedule();
  Violation_flags check_transit_times();

  const Route* definition_;
  std::vector<Stop> stops_;
  std::vector<int> partners_;  ///< Empty in a route without paired orders.
  Break_placements breaks_{};
  Load_profile loads_;
  Route_order_stats stats_;
  Route_totals totals_;
  Cloned<Tw_algo> tw_algo_;
  Cloned<Zone> zone_;
};

/// The limits of the workday that the totals break before any waiting is counted.
Violation_flags limit_flags(const Workday& workday, const Route_totals& totals);

}  // namespace VRP::General
