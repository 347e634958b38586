#pragma once

#include "travexor/vrp/search/move_category.h"

namespace VRP::General {

/// Reverses a segment of one route that has neither pairs nor renewals. Segments grow outwards from a centre, so that
/// each one costs a single swap in the same copy of the route.
class Two_opt final : public Move_category {
 public:
  using Move_category::Move_category;

  void find_moves(bool improving_only, Best_move& best) override;

 private:
  /// `centre` is the sum of the positions of a segment's two ends.
  void grow_segments(Route_record& route, int centre, Best_move& best) const;
  /// Whether the leg into `position` may stay in every larger segment.
  bool is_usable_leg(const Route_sequence& sequence, int position) const;
};

}  // namespace VRP::General
