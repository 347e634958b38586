#pragma once

#include <vector>

#include "engines/vrp/plan.h"

namespace VRP::Medium_density {

/// Improves a plan until no move over the neighbour lists helps: relocating one or two orders, exchanging one or two
/// orders between routes, and 2-opt* (joining the head of one route to the tail of another), inside and between
/// routes. Each move is priced in constant time from the routes' cached segments; the first improving move is taken.
/// Only orders near a change are looked at again.
class Local_search {
 public:
  /// With `verify`, every move taken is priced again from scratch and must agree.
  Local_search(Plan& plan, bool verify) : plan_(plan), verify_(verify) {}

  /// Looks at `seeds` first and at whatever their moves touch. Answers the number of moves taken.
  int run(const std::vector<int>& seeds);

 private:
  bool improve(int u);
  bool try_pair(int u, int v);
  bool try_between(int u, int v);
  bool try_within(int u, int v);
  bool try_empty_route(int u);
  bool fits(int r, int target, int from, int to) const;
  bool commit(int r1, std::vector<int> clients1, const Route_price& price1, int r2, std::vector<int> clients2,
              const Route_price& price2);
  void touch(int r);

  Plan& plan_;
  bool verify_;
  std::vector<int> queue_;
  std::vector<char> queued_;
};

}  // namespace VRP::Medium_density
