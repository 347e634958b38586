#pragma once

#include <functional>
#include <tuple>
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
  /// `stop`, when given, is asked before each order is looked at; the search then ends early.
  Local_search(Plan& plan, bool verify, std::function<bool()> stop = {})
      : plan_(plan), verify_(verify), stop_(std::move(stop)) {}

  /// Looks at `seeds` first and at whatever their moves touch. Answers the number of moves taken.
  int run(const std::vector<int>& seeds);
  bool stopped() const { return stopped_; }

 private:
  bool improve(int u);
  bool try_pair(int u, int v);
  bool try_between(int u, int v);
  struct Route_pair;
  /// Orders of u's route, from u on, moved to v's route or exchanged with orders of it.
  bool try_move_or_exchange(const Route_pair& pair);
  /// The head of each route joined to the tail of the other, cut after u or after v.
  bool try_two_opt_star(const Route_pair& pair);
  bool try_within(int u, int v);
  struct One_route;
  /// u moved to just after v.
  bool try_move_after(const One_route& within);
  /// u and v changing places.
  bool try_swap(const One_route& within);
  bool try_empty_route(int u);
  bool fits(int r, int target, int from, int to) const;
  bool commit(int r1, std::vector<int> clients1, const Route_price& price1, int r2, std::vector<int> clients2,
              const Route_price& price2);
  /// An order and the orders before and after it.
  using Placement = std::tuple<int, int, int>;
  Placement placement(int r, int position) const;
  /// Queues the orders of route r whose neighbours differ from those in `before`, which is sorted.
  void touch_changed(int r, const std::vector<Placement>& before);

  /// What the moves of one order share while no move is taken: the orders from it on, and its route without them.
  class Pieces {
   public:
    const Segment& moved(const Plan& plan, int r, int i, int length, int target);
    const Segment& rest(const Plan& plan, int r, int i, int length);

   private:
    struct Cached {
      Segment segment;
      int matrix = -1;
      bool valid = false;
    };
    Cached moved_[2];
    Cached rest_[2];
  };

  Plan& plan_;
  bool verify_;
  std::function<bool()> stop_;
  bool stopped_ = false;
  Pieces pieces_;
  std::vector<int> queue_;
  std::vector<char> queued_;
};

}  // namespace VRP::Medium_density
