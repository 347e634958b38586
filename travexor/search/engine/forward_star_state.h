#pragma once

#include <vector>

#include "platform/network/forward_star.h"

namespace kovu::astar {

/// Gives a forward star back the settings that a search changes, however the search ends.
class ForwardStarState {
 public:
  explicit ForwardStarState(ForwardStar& star) : star_(star) {}
  ForwardStarState(const ForwardStarState&) = delete;

  ~ForwardStarState() {
    star_.SetForward(forward_);
    star_.SetHierarchyLimit(hierarchy_limit_);
    star_.SetUTurnPolicy(u_turn_policy_);
    for (const int32_t id : restrictions_) star_.AddRestriction(id);
  }

 private:
  ForwardStar& star_;
  bool forward_ = star_.IsForward();
  int32_t hierarchy_limit_ = star_.hierarchy_limit();
  UTurnPolicy u_turn_policy_ = star_.u_turn_policy();
  std::vector<int32_t> restrictions_ = star_.restrictions();
};

}  // namespace kovu::astar
