#pragma once

#include <optional>
#include <set>
#include <vector>

#include "travexor/solvers/route/route_job.h"

namespace kovu::route {

/// The located rows that share a route name, on their way to becoming a route. Stops are named by object ID.
struct StopGroup {
  RouteRequest route;
  /// In sequence, those that cannot be used included.
  std::vector<int32_t> rows;
  std::set<int32_t> waypoints;
  bool has_breaks = false;
  /// The day on which a time window without a date falls.
  double start_date = 0;
  /// A stop for each form of time window that occurs.
  std::optional<int32_t> dated_stop;
  std::optional<int32_t> time_only_stop;
  /// The sums of the own costs of its stops so far, of the impedance and of each other accumulated attribute.
  std::vector<double> own_costs;
};

/// Whether the group makes a route that can be solved. Warns of every rule that it breaks.
bool AcceptRoute(const RouteJob& job, const StopGroup& group);

}  // namespace kovu::route
