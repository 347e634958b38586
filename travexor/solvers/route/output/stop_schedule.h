#pragma once

#include <span>

#include "platform/framework/amount.h"
#include "travexor/solvers/route/stops/route_request.h"

namespace kovu::route {

/// The times of one stop, in impedance units.
struct Visit {
  TimeWindow window;
  double service_time = 0;
  /// From the stop before.
  double travel_time = 0;

  double arrival = 0;
  double service_start = 0;
  double wait = 0;
  double violation = 0;

  /// The same as dates.
  struct Dates {
    TimeOfDay arrive;
    TimeOfDay depart;
  };
  Dates local{};
  Dates utc{};
};

/// Works out arrivals, waits and violations. Without a positive `start` the route starts as early as it can without
/// waiting, but no later than its windows allow.
void ComputeStopSchedule(double start, std::span<Visit> visits);
/// The same from the start that the windows chose for the `earlier` schedule of these stops, to the last bit, so that
/// legs found again at the times of that schedule arrive as they did.
void ComputeStopScheduleFrom(std::span<const Visit> earlier, std::span<Visit> visits);

}  // namespace kovu::route
