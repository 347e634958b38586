#pragma once

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "travexor/base/resource_string.h"
#include "travexor/search/location_record.h"

namespace kovu::route {

inline constexpr double kNoTime = -1;

/// When service at a stop may start: as UTC dates or, where that is said, in impedance units since the same day 0.
struct TimeWindow {
  static constexpr double kOpenEnd = std::numeric_limits<float>::max();

  double start = 0;
  double end = kOpenEnd;

  bool HasStart() const { return start > 0; }
  bool HasEnd() const { return end < kOpenEnd; }
  bool IsOpen() const { return !HasStart() && !HasEnd(); }
};

struct Stop : LocationRecord {
  TimeWindow window;

  double ServiceTime() const { return added_cost; }
  /// Whether the vehicle must go on the way it came, and its side of the street is yet to be chosen.
  bool NeedsSide() const { return curb_approach == CurbApproach::kNoUTurn; }
  /// For where there is no turning round to forbid: at an end of the route, or at a junction.
  void AllowUTurn() {
    if (NeedsSide()) ApproachBy(CurbApproach::kEitherSide);
  }
};

/// The usable stops of one route.
struct RouteRequest {
  /// Empty for the one route of stops that name none.
  std::wstring name;
  std::vector<Stop> stops;
  bool has_dated_windows = false;

  bool HasWindows() const {
    return std::ranges::any_of(stops, [](const Stop& stop) { return !stop.window.IsOpen(); });
  }
  bool NeedsSides() const { return std::ranges::any_of(stops, &Stop::NeedsSide); }
  void AllowUTurnsAtJunctions() {
    for (Stop& stop : stops) {
      if (!stop.IsOnEdge()) stop.AllowUTurn();
    }
  }

  /// A message in its form for a route without a name or, with the name as its first argument, for one that has one.
  template <class... Arguments>
  std::wstring Text(const ResourceString& unnamed, const ResourceString& named, const Arguments&... arguments) const {
    return name.empty() ? unnamed(arguments...) : named(name, arguments...);
  }
};

}  // namespace kovu::route
