#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "travexor/vrp/engine/environment.h"
#include "travexor/vrp/model/problem.h"

namespace VRP::General {

/// A count that limits nothing.
inline constexpr int32_t kUnlimited = std::numeric_limits<int32_t>::max();

/// The tuning of the built-in engine.
struct Engine_settings {
  int32_t nlist_min_count = kUnlimited;
  double nlist_trav_time_factor = kInfiniteCost;
  double nlist_intra_trav_time_factor = kInfiniteCost;
  int32_t insertion_resequence_freq = 1;
  int32_t insertion_candidate_count = kUnlimited;
  bool local_orders = false;  ///< Many orders lie close together and all routes are alike.
  double local_radius = 0;    ///< In the problem's distance units.
  bool use_simple_tsp_in_insertion = true;
  int32_t simple_tsp_construction_algo = 0;
  bool three_opt_apply_first_improving = true;
  int32_t three_opt_neighbor_list_size = 30;
  int32_t three_opt_partial_gain_filter = 1;
  int32_t three_opt_tabu_tenure = 2;
  bool three_opt_use_dont_look_bits = true;
  bool three_opt_use_max_time = true;
  int32_t iterated_three_opt_loop_factor = 7;
  int32_t iterated_three_opt_tabu_tenure = 5;
  double iterated_three_opt_temperature_factor = 0.01;
  double iterated_three_opt_threshold = 1.05;
  int32_t diagnostic_level = 0;
  std::wstring log_folder;

  bool is_valid() const;
};

/// Fills `settings` from the overrides. Fails with reasons when `OptimizeForLocalOrders` does not suit the problem.
Status_report read_settings(const Problem& problem, Environment::Solver_overrides& overrides,
                            Engine_settings& settings);

}  // namespace VRP::General
