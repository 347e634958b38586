#pragma once

#include "travexor/vrp/search/move_category.h"

namespace VRP::General {

/// Moves one order, break or renewal to another place in its own route.
class Single_intra final : public Move_category {
 public:
  using Move_category::Move_category;

  void find_moves(bool improving_only, Best_move& best) override;

 private:
  void relocate_order(Route_record& route, int position, Best_move& best);
  void relocate_first_of_pair(Route_record& route, int position, Best_move& best);
  void relocate_break(Route_record& route, int position, Best_move& best);
  void relocate_renewal(Route_record& route, int position, Best_move& best);

  bool within_cutoff(const Route_sequence& sequence, const Order_record& order, int position) const;
  /// `make_edit` is called only for a move that becomes the best.
  template <typename Make_edit>
  void offer(const Route_record& route, const Route_evaluation& result, const Change_record& changes, Best_move& best,
             Make_edit make_edit);

  double route_bound_ = kInfiniteCost;  ///< The value that a move in the current route must not exceed.
};

}  // namespace VRP::General
