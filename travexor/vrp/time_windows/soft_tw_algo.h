#pragma once

#include <vector>

#include "travexor/vrp/time_windows/tw_route.h"

namespace VRP::General {

/// Schedules a route whose windows are single and may all be exceeded without limit, where lateness costs at least as
/// much as waiting: the route starts just late enough to avoid waiting, but never so late that it adds lateness.
class Soft_tw_algo final : public Tw_algo {
 public:
  /// Starts of service at one stop, with a view to the rest of the route.
  struct Start_bounds {
    bool operator==(const Start_bounds&) const = default;

    double wait_free_start;  ///< The earliest from which no later stop waits.
    double latest_start;     ///< The latest that makes no stop late.
  };

  std::unique_ptr<Tw_algo> clone() const override { return std::make_unique<Soft_tw_algo>(*this); }
  Violation_flags schedule(Route_sequence& sequence) override;
  Violation_flags evaluate_insertion(const Route_sequence& sequence, Tw_insertion& insertion,
                                     Route_totals& totals) const override;

 private:
  Start_bounds insertion_bounds(const Changed_route& route) const;

  std::vector<Start_bounds> bounds_;  ///< By position in the current route.
};

}  // namespace VRP::General
