#pragma once

#include <array>
#include <optional>
#include <vector>

#include "travexor/vrp/tsp/random_stream.h"
#include "travexor/vrp/tsp/tw_schedule.h"
#include "travexor/vrp/tsp/tw_segment_table.h"

namespace VRP::General {

/// Improves a sequence by first-improvement search over four ways to reconnect two adjacent segments, then by kicks
/// that reshuffle four consecutive visits, preferably near late ones.
class Tw_local_search_algo {
 public:
  Tw_local_search_algo(const Tw_judge& judge, const Tw_schedule& schedule) : judge_(judge), schedule_(schedule) {}

  Tw_objective improve(Tw_sequence& sequence);

 private:
  /// A way to reconnect two adjacent segments, with the fewest visits that each must have.
  struct Move_family {
    bool reverse_first;
    bool reverse_second;
    bool exchange;
    int least_first;
    int least_second;
    int visits_kept_for_second;  ///< The first segment ends at least this far before the last order.
  };

  /// The segments are positions a+1..b and b+1..c.
  struct Tw_move {
    const Move_family* family;
    int a;
    int b;
    int c;
  };

  static constexpr int kKickWidth = 4;
  using Tw_kick = std::array<const Tw_visit*, kKickWidth>;

  void load(const Tw_sequence& sequence);
  void refresh();
  bool keep_if_best();

  void local_search(bool only_related);
  std::optional<Tw_move> search_moves(int a, bool only_related) const;
  std::optional<Tw_move> grow_second_segment(const Move_family& family, int a, int b, bool only_related) const;
  void apply_move(const Tw_move& move);

  void kick_and_search();
  std::vector<int> build_kick_candidates();
  std::vector<int> late_positions() const;
  int kick_score(int position, const std::vector<int>& late) const;
  std::optional<Tw_kick> choose_kick(int position) const;
  void apply_kick(int position, const Tw_kick& kick);

  int last() const { return static_cast<int>(working_.size()) - 1; }
  Tw_run run_of(int from, int to, bool reversed) const;
  char& look_flag(const Tw_visit& visit);

  const Tw_judge& judge_;
  const Tw_schedule& schedule_;
  Random_stream random_;
  std::vector<char> look_flags_;  ///< Visits still to be searched from: by node slot, and a last one for the depots.
  Tw_sequence working_;
  Tw_segment_table table_;
  Tw_segment_table reversed_table_;
  Tw_objective current_;
  Tw_sequence best_sequence_;
  Tw_objective best_;
};

}  // namespace VRP::General
