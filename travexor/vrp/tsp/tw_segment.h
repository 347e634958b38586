#pragma once

#include "travexor/vrp/model/order.h"
#include "travexor/vrp/model/route.h"

namespace VRP::General {

/// A stop as the time-window sequencers see it. Only one window is kept: a gap between two is not.
struct Tw_visit {
  bool is_depot() const { return order == nullptr; }

  const Order* order = nullptr;
  int32_t node = no_node;
  double service_time = 0;
  double window_start = -kInfinity;
  double soft_end = kInfinity;
  double hard_end = kInfinity;
  double earliest_departure = -kInfinity;  ///< The route may not leave its start before this.
  double latest_return = kInfinity;        ///< The route must be done by this.
};

/// Summary of a run of consecutive visits. Two summaries give that of the joined run in constant time.
/// Starts are times of the run's first service. A default summary is that of an infeasible run.
struct Tw_segment {
  static Tw_segment init_from_visit(const Tw_visit& visit, const Route& route);

  /// The run made of this one, a leg, and the next. Its lateness is exact only if the next run is a single visit or
  /// is reached in time; otherwise it is a lower bound.
  Tw_segment followed_by(const Impedance& leg, const Tw_segment& next, const Route& route) const;

  /// As late as avoids waiting without adding lateness, unless the time limit or an inbound time asks for later.
  double best_start(const Route& route) const;

  double distance = kInfinity;
  double travel_time = kInfinity;
  double duration = kInfinity;  ///< Travel and service, without waiting.
  double earliest_departure = kInfinity;
  double latest_return = -kInfinity;
  double earliest_start = kInfinity;      ///< The earliest from which no visit waits.
  double latest_start = -kInfinity;       ///< The latest that adds no lateness.
  double latest_hard_start = -kInfinity;  ///< The latest that keeps every hard end.
  double lateness = kInfinity;            ///< For starts up to `latest_start`.
  bool lateness_exact = false;
  bool single_visit = false;
  bool valid = false;
};

}  // namespace VRP::General
