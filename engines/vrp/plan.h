#pragma once

#include <vector>

#include "engines/vrp/costs.h"

namespace VRP::Medium_density {

/// One route of a plan, with the summaries of all its prefixes and suffixes, so that a move that keeps a prefix and a
/// suffix is priced in constant time.
struct Route_state {
  int vehicle = 0;
  std::vector<int> clients;
  std::vector<Segment> prefix;     ///< prefix[i]: the start depot and clients[0, i).
  std::vector<Segment> suffix;     ///< suffix[i]: clients[i, n), without the end depot.
  std::vector<int> locked_before;  ///< How many of clients[0, i) may not move.
  Segment end_depot;
  double zone_cost = 0;
  Route_price price;
  bool frozen = false;  ///< A pre-assigned route that breaks a constraint; the search leaves it alone.

  int size() const { return static_cast<int>(clients.size()); }
  /// The outline of clients[from, to), found from the prefixes in constant time; its sums may differ from those of
  /// `Plan::stretch` by rounding.
  Outline span(int from, int to) const;
  bool has_locked(int from, int to) const { return locked_before[to] > locked_before[from]; }
};

/// A solution under search: which orders each route serves, in order. An order is unassigned exactly while its
/// route is -1. Every route's caches and price are current after `refresh`.
class Plan {
 public:
  Plan(const Instance& instance, const Penalties& penalties);

  const Instance& instance() const { return *instance_; }
  const std::vector<Route_state>& routes() const { return routes_; }
  const Route_state& route(int r) const { return routes_[r]; }
  int route_of(int client) const { return route_of_[client]; }
  int position_of(int client) const { return position_of_[client]; }
  bool is_locked(int client) const { return locked_[client]; }
  const Penalties& penalties() const { return penalties_; }
  const Segment_builder& builder(int r) const { return builders_[instance_->vehicles[routes_[r].vehicle].matrix]; }
  const Segment_builder& builder_of_vehicle(int v) const { return builders_[instance_->vehicles[v].matrix]; }

  /// Clients [from, to) of route r, joined on route r's matrix.
  Segment stretch(int r, int from, int to) const;
  /// As `stretch`, but joined on the matrix of route `target`.
  Segment stretch_for(int r, int from, int to, int target) const;
  /// The outline of `stretch_for`, without joining the schedules.
  Outline outline_for(int r, int from, int to, int target) const;
  /// The price of route r if it held `middle` between its start depot and its end depot, with `zone_cost`.
  Route_price price_of(int r, const Segment& body, double zone_cost) const;
  double zone_cost(int r, int from, int to, int vehicle) const;

  /// Replaces route r's orders and refreshes it.
  void set_clients(int r, std::vector<int> clients);
  /// Replaces the orders of two routes at once, which may exchange orders.
  void set_clients(int r1, std::vector<int> clients1, int r2, std::vector<int> clients2);
  void insert(int r, int position, int client);
  void remove(int client);
  void lock(int client) { locked_[client] = 1; }
  void freeze(int r) { routes_[r].frozen = true; }
  void set_penalties(const Penalties& penalties);
  void refresh(int r);

  std::vector<int> unassigned() const;
  int unassigned_count() const;
  /// Of the orders that must keep their routes.
  int unassigned_kept_route_count() const;
  /// The price of the orders left out.
  double left_out_cost() const;
  double left_out_revenue() const;
  /// Cost and penalties of all routes, and the price of the orders left out.
  double objective() const;
  double cost() const;
  bool feasible() const;
  /// Better: fewer orders left out that must keep their routes, then fewer left out, then feasible, then cheaper.
  bool better_than(const Plan& other) const;

  /// Checks that the cached price of route r equals `predicted`; used where incremental pricing is verified.
  void verify(int r, double predicted) const;

 private:
  const Instance* instance_;
  Penalties penalties_;
  std::vector<Segment_builder> builders_;  ///< One per matrix.
  std::vector<Route_state> routes_;        ///< One per vehicle, in vehicle order.
  std::vector<int> route_of_;
  std::vector<int> position_of_;
  std::vector<char> locked_;
};

}  // namespace VRP::Medium_density
