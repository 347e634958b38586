#pragma once

#include <array>
#include <span>

#include "travexor/vrp/general/stop.h"

namespace VRP::General {

/// Where on its leg a break falls. A run is a row of consecutive breaks; they all share one leg.
struct Break_stop {
  int position = kNone;  ///< In the stop list; `kNone` while the break is not in it.
  int run_first = 0;     ///< Slot of the first break of the run.
  Impedance carried_leg{};
  bool carries_leg = false;  ///< The first of a run of time-window breaks, the last of any other run.
  double service_time = 0;   ///< The taken duration, and the leg's travel time when the break carries it.
  double taken_duration = 0;
  double unpaid_duration = 0;
  Time_window time_window{};

  // Maximum-time breaks only.
  double allowance = 0;        ///< Travel or work that may pass before this break.
  double elapsed_before = 0;   ///< Travel or work that has passed at the start of the leg.
  double spare_allowance = 0;  ///< What is left of the allowance when the leg ends.
  bool needed = true;          ///< False when the route ends before the break is due.
};

/// By slot.
using Break_placements = std::array<Break_stop, Route::kMaxBreaks>;

/// A stop list as it would be with one more stop; without `added`, the list itself.
struct Trial_stops {
  std::span<const Stop> stops;
  const Stop* added = nullptr;
  int position = 0;
  double travel_in = 0;
  double travel_out = 0;

  int size() const { return static_cast<int>(stops.size()) + (added ? 1 : 0); }
  const Stop& operator[](int i) const {
    if (!added || i < position) return stops[i];
    return i == position ? *added : stops[i - 1];
  }
  double leg_travel_time(int i) const {
    if (added && i == position) return travel_in;
    return added && i == position + 1 ? travel_out : (*this)[i].leg_travel_time;
  }
};

/// Places every break that is in the list.
Violation_flags schedule_breaks(const Route& route, const Trial_stops& stops, Break_placements& breaks);

/// When a placed and scheduled break starts, and how much of its leg has been driven by then.
struct Break_timing {
  double start = 0;
  double leg_fraction = 0;
};

Break_timing time_break(const Route& route, std::span<const Stop> stops, const Break_placements& breaks, int slot);

}  // namespace VRP::General
