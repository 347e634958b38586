/*
 * Carries time along a route: the departure from one stop plus the travel time gives the arrival
 * at the next. One function writes the result into the stops; the other leaves them alone and
 * corrects the totals by the difference from the stored schedule.
 */
#include "travexor/vrp/time_windows/forward_schedule.h"

namespace VRP::General {
namespace {

void count_service(Route_totals& totals, double wait, double violation, int sign) {
  totals.wait_time += sign * wait;
  totals.violation_time += sign * violation;
  totals.violation_count += sign * (violation > 0);
}

/// Takes the stored schedule for positions first..end-1, and returns the departure from the last.
double keep_schedule(const Changed_route& route, int first, int end) {
  for (int position = first; route.wants_times() && position < end; ++position) {
    const Stop& stop = *route.current_stop(position);
    route.report_times(position, stop.arrival(), stop.departure());
  }
  // Read even when no times are wanted, so end - 1 must be a stop of the current route.
  return route.current_stop(end - 1)->departure();
}

}  // namespace

double schedule_forward(std::span<Stop> stops, double start) {
  double time = start;
  for (Stop& stop : stops) {
    write_service(stop, apply_time_window(time + stop.leg_travel_time, stop.time_window));
    time = stop.departure();
  }
  return time;
}

double propagate_forward(const Changed_route& route, double start, Route_totals& totals) {
  double time = start;
  for (int position = 0; position < route.size() && time < kInfinity;) {
    const Tw_step step = route[position];
    const double arrival = time + step.travel_time;
    const Tw_service service = apply_time_window(arrival, step.window);
    const Stop* stored = route.current_stop(position);
    // A stop that is new to the route has no stored figures to take out.
    if (stored != nullptr) count_service(totals, stored->wait_time, stored->violation_time, -1);
    count_service(totals, service.wait, service.violation, 1);
    time = service.begin + step.service_time;
    route.report_times(position, arrival, time);

    const int change = route.next_change(position);
    // If service begins as stored, nothing differs before the next change. At position 2 with the
    // next change at 6, stops 3 to 5 keep their times and their share of the totals, and the loop
    // resumes at 6.
    if (change != position && service.begin == stored->service_start) {
      time = keep_schedule(route, position + 1, change);
      position = change;
    } else {
      ++position;
    }
  }
  return time;
}

}  // namespace VRP::General
