#pragma once

#include <cstdint>
#include <ctime>

#include "travexor/base/stopwatch.h"

namespace kovu {

/// What a solve has done and how long it took.
struct SolveMetrics {
  std::time_t start_time = std::time(nullptr);

  // The solver base runs these.
  Stopwatch locate_context;
  Stopwatch total;  ///< Of the solver kind's part.
  Stopwatch validate_locations;

  // The solver kind runs these.
  Stopwatch search;
  Stopwatch write_results;
  Stopwatch write_shapes;
  int64_t adjacency_queries = 0;
  /// Searches that the network's contraction hierarchy answered.
  int64_t hierarchy_searches = 0;
  /// Searches of the classic path that the route index answered.
  int64_t index_searches = 0;
  /// Searches that took the plain way where the hierarchy would have served, but for the time of day or closed roads.
  int64_t plain_for_time_of_day = 0;
  int64_t plain_for_road_closures = 0;
  int32_t top_hierarchy_level = -1;
};

}  // namespace kovu
