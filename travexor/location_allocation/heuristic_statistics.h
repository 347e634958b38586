#pragma once

#include <cstdint>

namespace kovu::location_allocation {

/// What the heuristics did, for the solver's log. Times are processor seconds. The capacitated-coverage heuristic fills
/// none of it; no heuristic enhances its pool, so those three stay 0.
struct HeuristicStatistics {
  double total_time = 0.0;
  double pool_creation_time = 0.0;
  double pool_enhancement_time = 0.0;
  double starting_solutions_time = 0.0;
  /// Improving each starting solution, and loading it into its search before.
  double optimization_time = 0.0;
  double candidate_initialization_time = 0.0;
  double relinking_time = 0.0;
  /// Loading a pool solution into a search to relink from it.
  double pool_initialization_time = 0.0;
  int32_t pool_size = 0;
  int32_t pool_enhancement_generation = 0;
  int64_t swaps = 0;
  int32_t pool_improvements = 0;
  int32_t pool_enhancements = 0;
  /// The interaction array at its fullest: its entries, and their share of n x n.
  double interaction_load = 0.0;
  int64_t interaction_entries = 0;
  int32_t facilities_located = 0;
  bool greedy_starts = false;
  /// Keeping the gains, losses and interactions up to date after each swap.
  double structure_updating_time = 0.0;
};

}  // namespace kovu::location_allocation
