#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "travexor/vrp/model/status.h"
#include "travexor/vrp/tsp/construction_algo.h"
#include "travexor/vrp/tsp/held_karp.h"
#include "travexor/vrp/tsp/iterated_3opt_algo.h"
#include "travexor/vrp/tsp/sequencing_context.h"
#include "travexor/vrp/tsp/tsp_neighbor_lists.h"

namespace VRP::General {

/// Orders network nodes between one route's depots by travel time alone: exactly up to 16 nodes, by construction and
/// iterated three-opt above that.
class Simple_TSP_solver {
 public:
  explicit Simple_TSP_solver(const Sequencing_context& context);

  /// Must succeed before `solve`. It fails if the settings name no construction algorithm.
  Status prepare();

  /// Makes a tour of distinct nodes from the start depot to the end depot, and returns its travel time. A location at
  /// a depot's node comes right after the start or right before the end; unreachable ones are left out.
  /// A positive budget ends the search as soon as the tour is quicker than that.
  double solve(std::span<const int32_t> locations, Tour& tour, double time_budget = 0);

  /// Describes the last solve.
  std::wstring write_diagnostics(std::wstring_view caller) const;

 private:
  void set_nodes(std::span<const int32_t> locations);
  double sequence_nodes(Tour& tour, double time_budget);

  Sequencing_context context_;
  Simple_TSP::Held_karp exact_;
  std::unique_ptr<Simple_TSP::Construction_algo> construction_;
  Simple_TSP::Tsp_neighbor_lists neighbors_;
  Simple_TSP::Iterated_3opt_algo improvement_;

  std::vector<int32_t> nodes_;  ///< The locations other than the depots, the most central first.
  bool start_in_input_ = false;
  bool end_in_input_ = false;
  int32_t node_count_ = std::numeric_limits<int32_t>::min();
  double travel_time_ = 0;
  double elapsed_seconds_ = std::numeric_limits<float>::lowest();
};

}  // namespace VRP::General
