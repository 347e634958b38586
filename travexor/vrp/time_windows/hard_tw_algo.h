#pragma once

#include <vector>

#include "travexor/vrp/time_windows/tw_route.h"

namespace VRP::General {

/// Schedules a route whose windows, one or two per stop, may never be exceeded. A route with a choice of start takes
/// the earliest of those that make it wait least.
class Hard_tw_algo final : public Tw_algo {
 public:
  std::unique_ptr<Tw_algo> clone() const override { return std::make_unique<Hard_tw_algo>(*this); }
  Violation_flags schedule(Route_sequence& sequence) override;
  Violation_flags evaluate_insertion(const Route_sequence& sequence, Tw_insertion& insertion,
                                     Route_totals& totals) const override;

 private:
  Violation_flags schedule_flexible(Route_sequence& sequence);
  Violation_flags evaluate_flexible(const Changed_route& route, const Workday& workday, Route_totals& totals) const;

  std::vector<Tw_reach> reach_;  ///< By position in the current route; empty when the start is fixed.
};

}  // namespace VRP::General
