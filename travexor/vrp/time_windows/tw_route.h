#pragma once

#include <algorithm>
#include <span>

#include "travexor/vrp/general/tw_algo.h"

namespace VRP::General {

/// What scheduling needs to know of one stop.
struct Tw_step {
  const Time_window& window;
  double travel_time;  ///< From the stop before.
  double service_time;
};

/// A route as it is.
class Current_route {
 public:
  explicit Current_route(std::span<const Stop> stops) : stops_(stops) {}

  int size() const { return static_cast<int>(stops_.size()); }
  Tw_step operator[](int position) const {
    const Stop& stop = stops_[position];
    return {stop.time_window, stop.leg_travel_time, stop.service_time};
  }

 private:
  std::span<const Stop> stops_;
};

/// A route as it would be after an insertion. Positions are those of the changed route.
class Changed_route {
 public:
  Changed_route(std::span<const Stop> stops, Tw_insertion& insertion) : stops_(stops), insertion_(insertion) {}

  int size() const { return static_cast<int>(stops_.size()) + 1; }

  Tw_step operator[](int position) const {
    if (is_inserted(position)) return {insertion_.stop.time_window, insertion_.travel_in, insertion_.stop.service_time};
    const Stop& stop = *current_stop(position);
    const double travel_time = is_inserted(position - 1) ? insertion_.travel_out : stop.leg_travel_time;
    for (const Changed_stop& change : position < insertion_.position ? insertion_.before : insertion_.after) {
      if (change.position == current_position(position)) return {change.time_window, travel_time, change.service_time};
    }
    return {stop.time_window, travel_time, stop.service_time};
  }

  bool is_inserted(int position) const { return position == insertion_.position; }
  /// Not for the inserted stop.
  int current_position(int position) const { return position - (position > insertion_.position); }
  /// Null for the inserted stop.
  const Stop* current_stop(int position) const {
    return is_inserted(position) ? nullptr : &stops_[current_position(position)];
  }

  /// The inserted stop and the stops with a new window or duration are the changes. Depots never are.
  int first_change() const { return insertion_.before.empty() ? insertion_.position : insertion_.before[0].position; }
  int last_change() const {
    return insertion_.after.empty() ? insertion_.position : insertion_.after.back().position + 1;
  }
  /// The first change at or after a position; `size()` if there is none.
  int next_change(int position) const {
    for (const Changed_stop& change : insertion_.before) {
      if (change.position >= position) return change.position;
    }
    if (insertion_.position >= position) return insertion_.position;
    for (const Changed_stop& change : insertion_.after) {
      if (change.position + 1 >= position) return change.position + 1;
    }
    return size();
  }

  /// Hands the times at a stop to the caller, as far as it asked for them.
  bool wants_times() const { return !insertion_.arrivals.empty(); }
  void report_times(int position, double arrival, double departure) const {
    if (is_inserted(position)) {
      insertion_.arrival = arrival;
      insertion_.departure = departure;
    } else if (wants_times()) {
      insertion_.arrivals[current_position(position)] = arrival;
      insertion_.departures[current_position(position)] = departure;
    }
  }

 private:
  std::span<const Stop> stops_;
  Tw_insertion& insertion_;
};

/// How a visit goes for a given arrival. All three are infinite when it comes after the hard end.
struct Tw_service {
  double begin;
  double wait;
  double violation;
};

inline Tw_service apply_time_window(double arrival, const Time_window& window) {
  if (arrival > window.hard_latest) return {kInfinity, kInfinity, kInfinity};
  const double begin = std::max(arrival, arrival <= window.gap_start ? window.earliest : window.gap_end);
  return {begin, begin - arrival, std::max(0.0, arrival - window.latest)};
}

inline void write_service(Stop& stop, const Tw_service& service) {
  stop.service_start = service.begin;
  stop.wait_time = service.wait;
  stop.violation_time = service.violation;
}

/// The extremes of one stop's schedule over all feasible starts of the current route.
struct Tw_reach {
  double earliest_departure;
  double latest_begin;
};

/// Whether the changed stretch fits between the earliest departure before it and the latest begin after it. Most
/// infeasible insertions end here.
inline bool changes_fit(const Changed_route& route, std::span<const Tw_reach> reach) {
  double time = reach[route.first_change() - 1].earliest_departure;
  const int end = route.last_change() + 1;
  for (int position = route.first_change(); position < end; ++position) {
    const Tw_step step = route[position];
    time = apply_time_window(time + step.travel_time, step.window).begin + step.service_time;
  }
  return time < kInfinity && time + route[end].travel_time <= reach[route.current_position(end)].latest_begin;
}

}  // namespace VRP::General
