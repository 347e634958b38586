#pragma once

#include <optional>
#include <vector>

#include "travexor/vrp/search/move_category.h"

namespace VRP::General {

/// Moves one order, or a pair, to its best place in another route. What it costs to take an order out of a route or to
/// put it into one is kept until that route changes.
class Transfer final : public Move_category {
 public:
  Transfer(const Neighborhood& neighborhood, const Search_heuristic& search, Move_scope scope);

  void find_moves(bool improving_only, Best_move& best) override;

 private:
  struct Removal_record {
    int version = kNone;
    std::optional<Solution_objective> share{};  ///< Nothing when the rest of the route is infeasible.
    Change_record changes{};
  };
  struct Insertion_record {
    int version = kNone;
    std::optional<Placed_order> best{};
  };

  void transfer_routed(Order_record& order, Best_move& best);
  /// `without` is the solution once the order has left its route, if it has one.
  void offer_best_target(Order_record& order, const Solution_objective& without, const Change_record& changes,
                         Best_move& best);
  std::optional<Placed_order> evaluate_transfer(Order_record& order, const Route_record& route,
                                                const std::vector<int>* allowed) const;

  Move_scope scope_;
  std::vector<Removal_record> removals_;                   ///< By order index.
  std::vector<std::vector<Insertion_record>> insertions_;  ///< By order index, then by route index.
};

}  // namespace VRP::General
