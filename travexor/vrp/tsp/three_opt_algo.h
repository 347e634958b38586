#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/framework/keywords.h"
#include "travexor/vrp/tsp/sequencing_context.h"
#include "travexor/vrp/tsp/tsp_neighbor_lists.h"

namespace VRP::General::Simple_TSP {

/// Local search in which two adjacent segments of the tour trade places. No segment is reversed, since travel times
/// depend on the direction. The tour's ends never move.
class Three_opt_algo {
 public:
  struct Statistics {
    double seconds = 0;
    uint32_t nodes_searched = 0;  ///< Nodes taken from the queue and searched from.
    uint32_t skipped_moves = 0;   ///< Moves that the partial-gain filter left unevaluated.
    uint32_t evaluated_moves = 0;
    uint32_t new_best_moves = 0;  ///< Gains larger than the best of the sweep so far.
    uint32_t outdone_moves = 0;   ///< Gains, but no larger than the best of the sweep so far.
    uint32_t rounding_gains = 0;  ///< Gains within the tolerance of rounding, which count as none.
    uint32_t applied_moves = 0;
  };

  /// The members of `Statistics` under their names in diagnostics.
  static constexpr const wchar_t* kSecondsKey = L"ElapsedSeconds";
  using Counter = kovu::Keyword<uint32_t Statistics::*>;
  static constexpr Counter kCounters[] = {
      {L"IterationCount", &Statistics::nodes_searched},
      {L"SkippedMoveCount", &Statistics::skipped_moves},
      {L"EvaluatedMoveCount", &Statistics::evaluated_moves},
      {L"TrueImprovingMoveCount", &Statistics::new_best_moves},
      {L"WorseImprovingMoveCount", &Statistics::outdone_moves},
      {L"PseudoImprovingMoveCount", &Statistics::rounding_gains},
      {L"AppliedMoveCount", &Statistics::applied_moves},
  };

  explicit Three_opt_algo(const Sequencing_context& context) : context_(context) {}

  /// The lists must have been built for this tour's nodes, and outlive the runs.
  void load_tour(const Tour& tour, const Tsp_neighbor_lists& neighbors);

  /// Applies improving moves until none is left or the travel time is below the reference.
  void run(double reference);

  const Tour& tour() const { return current_.nodes; }
  double travel_time() const { return current_.travel_time; }

 protected:
  struct Timed_tour {
    Tour nodes;
    std::vector<double> legs;  ///< Travel time from each position to the next.
    double travel_time = 0;
  };

  /// The last inner position, which is also the number of inner nodes.
  int last_position() const { return static_cast<int>(current_.nodes.size()) - 2; }

  /// Makes positions a+1..b and b+1..c trade places.
  void exchange_segments(int a, int b, int c);
  void restore(const Timed_tour& tour);

  void enqueue(int32_t node);
  /// Puts the work queue into tour order, beginning at a position.
  void requeue(int first_position);
  bool is_tabu(int32_t node) const;

  Sequencing_context context_;
  Timed_tour current_;
  std::vector<int32_t> tabu_;  ///< Nodes whose outgoing edge may not be broken.
  Statistics statistics_;      ///< Of the last run.
  Statistics totals_;          ///< Of all runs.
  /// Runs on the loaded tour by the number of moves they applied; the last entry counts all longer ones.
  std::array<int32_t, 12> short_searches_{};

 private:
  /// The edges after three positions are broken; the positions are in cyclic order.
  struct Move {
    int i = -1;
    int j = -1;
    int k = -1;
    double gain = 0;
  };

  Move sweep();
  bool search_from(int i, Move& best);
  bool search_third(int i, int j, double new_edge_time, Move& best);
  bool consider(const Move& move, double added_time, Move& best);
  void apply_move(const Move& move);
  void record_run();
  int position_before(int32_t node) const;
  void index_positions(int first, int last);

  const Tsp_neighbor_lists* neighbors_ = nullptr;
  std::vector<int> positions_;  ///< By node slot.
  std::deque<int32_t> queue_;   ///< Nodes still to be searched from.
  std::vector<char> queued_;    ///< By node slot.
};

}  // namespace VRP::General::Simple_TSP
