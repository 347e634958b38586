#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "travexor/vrp/general/route_record.h"

namespace VRP::General {

/// The stops that a move touches, by their names in tabu lists (`Stop::order_index`).
using Change_record = std::vector<int>;

/// What a move does to one route.
struct Route_edit {
  Route_record* route;
  std::function<void(Route_sequence&)> apply;
};

/// A change to the solution. Orders that leave a route and enter no other become unassigned.
struct Move {
  Change_record changes;
  std::vector<Route_edit> edits;
};

/// The best move found so far in one step of a search.
struct Best_move {
  Solution_objective objective;  ///< Of the solution after the move; without a move, the mark to beat.
  std::optional<Move> move{};
};

/// An order's place in a route, and that route's share of the solution with it.
struct Placed_order {
  Placement placement;
  Solution_objective share;
};

/// A route without one of its orders.
struct Removal {
  Route_sequence rest;
  int position;           ///< Of the gap that the order left.
  Change_record changes;  ///< The order, the first order of its pair and the renewals that became redundant.
};

/// Takes the order at `position` and the first order of its pair out of a copy. Nothing when the rest is infeasible.
std::optional<Removal> copy_route_without_order(const Route_sequence& sequence, int position);

/// Adds the order and the first order of its pair.
void add_order(const Order_record& order, Change_record& changes);

/// Takes `leaving` out of the route, then puts `entering` in; either may be null.
Route_edit replace_order(Route_record& route, const Order_record* leaving, Order_record* entering,
                         const Placement& placement = {});

}  // namespace VRP::General
