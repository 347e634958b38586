#pragma once

#include <vector>

#include "travexor/vrp/search/neighborhood.h"
#include "travexor/vrp/search/search_heuristic.h"

namespace VRP::General {

/// The pool is the set of unassigned orders.
enum class Move_category_id {
  kSingleIntra = 0,
  kTwoOpt = 1,
  kTransferBetweenRoutes = 10,
  kExchangeBetweenRoutes = 11,
  kTransferFromPool = 12,
  kExchangeWithPool = 13,
  kTransfer = 14,
  kExchange = 15,
};

/// Where the orders of a transfer or an exchange come from.
struct Move_scope {
  bool between_routes;
  bool from_pool;
};

/// One kind of change to the solution. A category only describes moves; the neighbourhood carries them out.
class Move_category {
 public:
  Move_category(const Neighborhood& neighborhood, const Search_heuristic& search)
      : neighborhood_(neighborhood), search_(search) {}
  virtual ~Move_category() = default;

  /// Replaces `best` by every admissible move that beats it. Gives up when the folder is interrupted.
  virtual void find_moves(bool improving_only, Best_move& best) = 0;
  /// The stop with this label may move again.
  virtual void on_tabu_expired(int /*label*/) {}

 protected:
  const Neighborhood& neighborhood() const { return neighborhood_; }
  Folder& folder() const { return neighborhood_.folder(); }
  bool is_admissible(const Change_record& changes, const Solution_objective& objective) const {
    return search_.is_admissible(changes, objective);
  }
  bool better(const Solution_objective& a, const Solution_objective& b) const {
    return folder().comparator().better(a, b);
  }

  static Solution_objective share_of(const Route_record& route) { return Solution_objective::of(route.evaluation()); }
  /// The current solution with a new share for one route.
  Solution_objective solution_with(const Route_record& route, const Solution_objective& share) const;

  /// The orders that may leave the route, in route order; a pair is listed by its second order.
  static std::vector<Order_record*> transferable_orders(const Route_record& route);

 private:
  const Neighborhood& neighborhood_;
  const Search_heuristic& search_;
};

}  // namespace VRP::General
