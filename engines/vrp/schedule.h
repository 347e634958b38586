#pragma once

#include <vector>

#include "engines/vrp/instance.h"

namespace VRP::Medium_density {

/// The times at one stop of a route.
struct Stop_times {
  Impedance leg;  ///< From the stop before.
  double arrival = 0;
  double wait = 0;
  double service_start = 0;
  double departure = 0;
  double lateness = 0;  ///< Past the soft end of the window.
};

/// A route driven stop by stop: the start depot, the orders and the end depot. This, not the search's summaries, is
/// what a solution reports, and it decides which constraints a route breaks.
struct Route_schedule {
  std::vector<Stop_times> stops;
  double start = 0;
  double end = 0;
  double travel = 0;
  double distance = 0;
  double wait = 0;
  double lateness = 0;
  Violation_flags flags = 0;

  double duration() const { return end - start; }
};

/// Starts the route when it achieves the least duration, as late as that allows waiting to be avoided.
Route_schedule schedule_route(const Instance& instance, int vehicle, const std::vector<int>& clients);

}  // namespace VRP::Medium_density
