#pragma once

#include <vector>

#include "travexor/vrp/general/route_record.h"

namespace VRP::General {

/// The statistics of a sequence with `order` added, together with the first order of its pair.
Route_order_stats summarize_added_orders(const Route_sequence& sequence, const Order_record& order);

/// Works out what a route would be with one more order or renewal, from its cached totals and without changing it.
/// Capacities are not its concern. The answers equal those of inserting the stop and calling `evaluate`.
class Insertion_evaluator {
 public:
  /// `sequence` is an evaluated state of `route`.
  Insertion_evaluator(const Route_record& route, const Route_sequence& sequence) : route_(route), sequence_(sequence) {}

  /// Fills the totals and the objective of `result`, whose statistics the caller has set. Answers `kRejected` as soon
  /// as the value is known to exceed `bound`; other reasons are recorded on the stop's order.
  Violation_flags try_position(const Stop& stop, int position, double bound, Route_evaluation& result);

 private:
  /// Legs, breaks and limits. Waits and penalties are left at zero, so the totals give a lower bound of the value.
  Violation_flags evaluate_insertion(Tw_insertion& insertion, Route_totals& totals);
  /// Time windows and transit times; follows `evaluate_insertion`.
  Violation_flags evaluate_insertion_times(Tw_insertion& insertion, Route_totals& totals);

  Violation_flags replace_breaks(Tw_insertion& insertion, Route_totals& totals);
  void time_without_windows(Tw_insertion& insertion, const Route_totals& totals) const;
  Violation_flags check_transit_times(const Tw_insertion& insertion, int partner, Route_totals& totals) const;
  /// What debug builds check of each answer: that inserting the stop and evaluating the whole route agrees.
  bool equals_full_evaluation(const Stop& stop, int position, const Route_evaluation& result) const;

  const Route_record& route_;
  const Route_sequence& sequence_;
  std::vector<Changed_stop> changed_breaks_;
  std::vector<double> arrivals_;
  std::vector<double> departures_;
};

}  // namespace VRP::General
