#pragma once

#include <vector>

#include "travexor/vrp/general/folder.h"
#include "travexor/vrp/search/move.h"

namespace VRP::General {

class Greedy_nbr_hood;

/// Walks from solution to solution by the best moves of a neighbourhood.
class Search_heuristic {
 public:
  virtual ~Search_heuristic() = default;

  /// Whether a move that touches these stops and leads to `objective` may be taken now.
  virtual bool is_admissible(const Change_record& changes, const Solution_objective& objective) const = 0;
  /// Leaves the routes at the best solution that it met, also when it is interrupted.
  virtual void run_heuristic(Greedy_nbr_hood& neighborhood) = 0;
};

/// Takes improving moves until none is left.
class Local_search final : public Search_heuristic {
 public:
  bool is_admissible(const Change_record&, const Solution_objective&) const override { return true; }
  void run_heuristic(Greedy_nbr_hood& neighborhood) override;
};

/// Also takes worsening moves, and keeps the stops that it moved in place for a few iterations.
class Tabu_search final : public Search_heuristic {
 public:
  static constexpr int kMaxIterations = 300;
  static constexpr int kTenure = 8;

  /// The search ends after `max_non_improving` iterations in a row without a new best solution.
  Tabu_search(Folder& folder, int max_non_improving) : folder_(folder), max_non_improving_(max_non_improving) {}

  bool is_admissible(const Change_record& changes, const Solution_objective& objective) const override;
  void run_heuristic(Greedy_nbr_hood& neighborhood) override;

 private:
  void make_tabu(const Change_record& changes);
  void announce_expired(Greedy_nbr_hood& neighborhood) const;

  Folder& folder_;
  int max_non_improving_;
  int iteration_ = 0;
  std::vector<int> free_from_;  ///< By stop label: the first iteration in which the stop may move again.
  Solution_objective best_;
};

}  // namespace VRP::General
