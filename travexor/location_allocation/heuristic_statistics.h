#pragma once

#include <cstdint>

namespace kovu::location_allocation {

/// What the heuristics did, for the solver's statistics. Times are processor seconds.
struct HeuristicStatistics {
  int32_t facilities_located = 0;
  int64_t swaps = 0;
  int64_t interaction_entries = 0;
  double interaction_load = 0.0;
  int32_t pool_size = 0;
  int32_t pool_improvements = 0;
  bool greedy_starts = false;
  double starting_solutions_time = 0.0;
  double optimization_time = 0.0;
  double relinking_time = 0.0;
  double pool_creation_time = 0.0;
  double total_time = 0.0;
};

}  // namespace kovu::location_allocation
