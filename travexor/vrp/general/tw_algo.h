#pragma once

#include <memory>
#include <span>

#include "travexor/vrp/general/route_totals.h"
#include "travexor/vrp/general/stop.h"

namespace VRP::General {

class Route_sequence;

/// Which time-window algorithm a problem needs.
enum class Time_window_mode { kNone, kSoft, kHard, kGeneral };

/// A break whose window or duration differs in the changed route.
struct Changed_stop {
  int position = kNone;  ///< In the current route.
  Time_window time_window{};
  double service_time = 0;
};

/// One stop that might go into a route, and the times that come out of trying it.
struct Tw_insertion {
  const Stop& stop;
  int position;  ///< The stop goes before the one now at this position.
  double travel_in;
  double travel_out;
  std::span<const Changed_stop> before{};  ///< Ascending, all below `position`.
  std::span<const Changed_stop> after{};   ///< Ascending, all from `position` on.

  /// Either both empty, or both to be filled with a time per stop of the current route.
  std::span<double> arrivals{};
  std::span<double> departures{};
  /// At the new stop; needed only when the two arrays are given.
  double arrival = 0;
  double departure = 0;
};

/// Schedules one route against its time windows. It keeps no link to the route, which is handed to every call.
class Tw_algo {
 public:
  virtual ~Tw_algo() = default;

  /// For a copy of the route; the clone answers `evaluate_insertion` without another `schedule`.
  virtual std::unique_ptr<Tw_algo> clone() const = 0;

  /// Writes `service_start`, `wait_time` and `violation_time` of every stop. The sequence's running time and its
  /// inbound and outbound limits are current.
  virtual Violation_flags schedule(Route_sequence& sequence) = 0;

  /// `totals` comes with the changed route's running time and limits and the current route's wait and violation
  /// figures, and leaves with the changed route's figures and total time.
  virtual Violation_flags evaluate_insertion(const Route_sequence& sequence, Tw_insertion& insertion,
                                             Route_totals& totals) const = 0;
};

/// Null for `kNone`. `violation_weight` is the route time that one unit of lateness is worth.
std::unique_ptr<Tw_algo> make_tw_algo(Time_window_mode mode, double violation_weight);

}  // namespace VRP::General
