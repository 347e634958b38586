#pragma once

#include <vector>

#include "travexor/vrp/construction/route_estimator.h"

namespace VRP::General {

/// One unassigned order with what it would cost in each route. The derived classes are the criteria by which
/// construction ranks routes and orders.
class Candidate {
 public:
  Candidate(Folder& folder, Order_record& order, Route_estimator& estimator)
      : folder_(folder), order_(order), estimator_(estimator), offers_(folder.routes().size()) {}
  virtual ~Candidate() = default;

  Order_record& order() const { return order_; }
  bool is_feasible_route(const Route_record& route) const { return offers_[route.index()].cost < kInfiniteCost; }
  /// Null when no route can take the order.
  Route_record* best_route() const { return best_route_; }
  const Placement& placement() const { return offer(*best_route_).placement; }

  void evaluate_routes();
  /// After `route` changed. With `skip` the route counts as unable to take the order; with `check_empty_routes` the
  /// estimates changed too.
  void update_route(const Route_record& route, bool skip, bool check_empty_routes);

  /// Whether this order goes in before the other, which is of the same class. Both have a best route.
  bool precedes(const Candidate& other) const;

 protected:
  struct Offer {
    double cost = kInfiniteCost;
    double second_value = 0;
    Placement placement{};
  };

  const Offer& offer(const Route_record& route) const { return offers_[route.index()]; }
  const Offer& best_offer() const { return offer(*best_route_); }
  /// The best cost less the second best: the lower, the more the order loses by missing its best route.
  double regret() const;
  /// Cheaper first, then the one that leaves more waiting time for other orders to use.
  static int compare_offers(const Offer& a, const Offer& b);

  virtual double second_value(const Route_record& route, const Route_evaluation& after) const;
  /// Negative when the first is better, 0 when only the IDs can decide.
  virtual int compare_routes(const Route_record& a, const Route_record& b) const = 0;
  virtual int compare_with(const Candidate& other) const = 0;

 private:
  void evaluate_route(const Route_record& route, bool skip);
  void choose_routes();

  Folder& folder_;
  Order_record& order_;
  Route_estimator& estimator_;
  std::vector<Offer> offers_;  ///< By route index.
  Route_record* best_route_ = nullptr;
  Route_record* second_route_ = nullptr;
};

/// The cheapest insertion first.
class Solomon_cand final : public Candidate {
 public:
  using Candidate::Candidate;

 private:
  int compare_routes(const Route_record& a, const Route_record& b) const override;
  int compare_with(const Candidate& other) const override;
};

/// The least growth of a route's zone value first.
class Cluster_cand final : public Candidate {
 public:
  using Candidate::Candidate;

 private:
  double second_value(const Route_record& route, const Route_evaluation& after) const override;
  int compare_routes(const Route_record& a, const Route_record& b) const override;
  int compare_with(const Candidate& other) const override;
};

/// The largest regret first.
class Differential_cand final : public Candidate {
 public:
  using Candidate::Candidate;

 private:
  int compare_routes(const Route_record& a, const Route_record& b) const override;
  int compare_with(const Candidate& other) const override;
};

}  // namespace VRP::General
