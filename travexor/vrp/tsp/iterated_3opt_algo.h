#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "travexor/vrp/tsp/random_stream.h"
#include "travexor/vrp/tsp/three_opt_algo.h"

namespace VRP::General::Simple_TSP {

/// Three-opt, then random double-bridge kicks, each followed by three-opt and an annealing test. The best tour seen,
/// the champion, is the result. The same input always gives the same tour.
class Iterated_3opt_algo : private Three_opt_algo {
 public:
  using Three_opt_algo::Three_opt_algo;

  /// Improves the tour in place and returns its travel time. A positive reference is a travel time to get below:
  /// kicking stops there, and does not start if the tour is far above it. With 0 every kick is made.
  double improve(Tour& tour, const Tsp_neighbor_lists& neighbors, double reference);

  std::wstring get_diagnostics() const;

 private:
  struct Kick {
    std::array<int, 4> positions;
    double longest_added_edge;
  };

  struct Iteration_record {
    int32_t iteration;
    bool champion;
    double longest_added_edge;
    double before;
    double after;
    Statistics statistics;
    Statistics totals;
  };

  struct Unique_tour {
    Tour tour;
    double travel_time;
    std::vector<int32_t> iterations;
  };

  /// What one `improve` did.
  struct Search_summary {
    double initial_travel_time = 0;
    double champion_travel_time = 0;
    double elapsed_seconds = 0;
    int32_t planned_iterations = 0;
    int32_t champion_count = 0;
    int32_t last_champion_iteration = 0;
    int32_t iterations_between_champions = 0;
    std::vector<Iteration_record> records;
  };

  /// How the kicks of all `improve` calls turned out.
  struct Outcome_counts {
    int32_t true_downhill = 0;
    int32_t pseudo_downhill = 0;
    int32_t true_uphill = 0;
    int32_t pseudo_uphill = 0;
    int32_t accepted_uphill = 0;
  };

  bool worth_kicking(double reference) const;
  void iterate(Tour& champion, double reference);
  std::optional<Kick> choose_kick();
  int set_tabu_positions_aside();
  Kick draw_kick(int last_allowed);
  void remember_kick(const Kick& kick);
  void apply_kick(const Kick& kick);
  void crown(Tour& champion, int32_t iteration);
  bool accept(double previous, double temperature);
  double tour_tolerance() const { return last_position() * context_.time_tolerance; }
  void record_iteration(int32_t iteration, bool champion, double longest_added_edge, double before);
  void record_unique_tour(int32_t iteration);
  static std::wstring describe(const Iteration_record& iteration);

  Search_summary summary_;
  Outcome_counts outcomes_;
  std::vector<Unique_tour> unique_tours_;
  std::vector<int> kick_positions_;  ///< A permutation of the positions that a kick can cut after.
  std::vector<int32_t> kick_tabu_;   ///< Nodes of the recent kicks, oldest first.
  Random_stream random_;
};

}  // namespace VRP::General::Simple_TSP
