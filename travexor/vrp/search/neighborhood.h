#pragma once

#include <memory>
#include <span>
#include <vector>

#include "travexor/vrp/general/folder.h"
#include "travexor/vrp/search/move.h"
#include "travexor/vrp/search/neighbor_filter.h"

namespace VRP::General {

/// How far a search looks from an order. It applies only to problems that suit the local-orders mode.
struct Neighbor_limits {
  int count = kUnlimited;     ///< Of each order's neighbour list, for moves between routes.
  double cutoff = kInfinity;  ///< The longest travel time between orders that a move may bring about.
};

/// The routes that one search works on, with what its move categories share. It lives for that search only.
class Neighborhood {
 public:
  Neighborhood(Folder& folder, std::span<Route_record* const> routes, const Neighbor_limits& limits);

  Folder& folder() const { return folder_; }
  const std::vector<Route_record*>& routes() const { return routes_; }
  double cutoff() const { return cutoff_; }
  /// Null when every position is tried.
  const Neighbor_filter* filter() const { return filter_.get(); }

  /// Changes whenever the route does, and is never the same for two routes. Caches compare it to stay exact.
  int version(const Route_record& route) const { return versions_[route.index()]; }
  /// The same for the set of unassigned orders.
  int pool_version() const { return pool_version_; }

  /// Carries the move out and adds the renewals that it creates to its changes. False, with nothing changed, when a
  /// route turns out infeasible.
  bool commit_move(Move& move);

 private:
  /// Labels every break and renewal; with `new_labels`, only those that have none yet.
  void label_stops(Route_record& route, Change_record* new_labels);
  void create_filter(const Neighbor_limits& limits);

  Folder& folder_;
  std::vector<Route_record*> routes_;
  std::unique_ptr<Neighbor_filter> filter_;
  double cutoff_ = kInfinity;
  std::vector<int> versions_;
  int pool_version_ = 0;
  int last_version_ = 0;
  int next_label_;  ///< Orders are labelled by their index; breaks and renewals follow.
};

}  // namespace VRP::General
