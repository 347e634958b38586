/*
 * Prices one order in each route and ranks both routes and orders by the result. The offers are
 * cached by route index, and the best and second-best routes are chosen from them again after each
 * update, so a changed route must be passed to update_route before the candidate is compared. The
 * derived classes supply the comparisons, in which a negative result puts the first argument
 * ahead.
 */
#include "travexor/vrp/construction/candidate.h"

#include <utility>

#include "travexor/vrp/general/order_inserter.h"

namespace VRP::General {
namespace {

// A used route against an empty one gives 0 - 1 = -1 and so comes first.
int prefer_used(const Route_record& a, const Route_record& b) { return int{b.has_orders()} - int{a.has_orders()}; }

}  // namespace

void Candidate::evaluate_routes() {
  for (const Route_record& route : folder_.routes()) evaluate_route(route, /*skip=*/false);
  choose_routes();
}

void Candidate::update_route(const Route_record& route, bool skip, bool check_empty_routes) {
  // The price in an empty route depends on the shared estimates, so it is stale once they change.
  // The estimates affect only the cost, so routes found infeasible need no new attempt.
  if (check_empty_routes) {
    for (const Route_record& other : folder_.routes()) {
      if (!other.has_orders() && is_feasible_route(other)) evaluate_route(other, /*skip=*/false);
    }
  }
  evaluate_route(route, skip);
  choose_routes();
}

void Candidate::evaluate_route(const Route_record& route, bool skip) {
  // The reset comes first, so each early return below leaves the infinite cost that marks the
  // route as infeasible.
  Offer& offer = offers_[route.index()] = {};
  const Order& definition = *order_.definition;
  const bool belongs_elsewhere = definition.assignment_rule == Assignment_rule::kPreserveRoute &&
                                 definition.assigned_route != route.definition().id;
  if (skip || !route.in_scope || belongs_elsewhere) return;
  const std::optional<Insertion> insertion = best_insertion(route, order_);
  if (!insertion) return;

  const Route_evaluation& after = insertion->evaluation;
  // A used route charges the growth of its objective, so going from 120 to 150 costs 30. An empty
  // route charges a share of its opening cost, but its penalties in full.
  const double cost = route.has_orders() ? after.objective.value - route.objective().value
                                         : estimator_.cost_share(*this, route, after) +
                                               folder_.route_obj_calc().penalties(after.stats, after.totals);
  offer = {cost, second_value(route, after), insertion->placement};
}

// One pass keeps the two best routes. Costs of 30, 20 and 25 first make 30 the best, then move it
// to second place behind 20, and last replace it there with 25. On a tie the earlier route stays
// ahead.
void Candidate::choose_routes() {
  best_route_ = second_route_ = nullptr;
  for (Route_record& route : folder_.routes()) {
    if (!is_feasible_route(route)) continue;
    if (!best_route_ || compare_routes(route, *best_route_) < 0) {
      second_route_ = std::exchange(best_route_, &route);
    } else if (!second_route_ || compare_routes(route, *second_route_) < 0) {
      second_route_ = &route;
    }
  }
}

bool Candidate::precedes(const Candidate& other) const {
  // An order with one route left goes first.
  if (!second_route_ != !other.second_route_) return !second_route_;
  const int order = compare_with(other);
  // The ID settles a tie, so it does not matter where the two stand in the candidate list, whose
  // order changes as candidates are removed.
  return order != 0 ? order < 0 : order_.id() < other.order_.id();
}

double Candidate::regret() const {
  // Costs of 20 and 35 give -15. Without a second route the value is the lowest possible.
  return second_route_ ? best_offer().cost - offer(*second_route_).cost : -kInfiniteCost;
}

int Candidate::compare_offers(const Offer& a, const Offer& b) {
  const int order = CompareWithTolerance(a.cost, b.cost);
  // The arguments are swapped because the larger second value is the better one here.
  return order != 0 ? order : CompareWithTolerance(b.second_value, a.second_value);
}

double Candidate::second_value(const Route_record&, const Route_evaluation& after) const {
  return after.totals.wait_time;
}

int Solomon_cand::compare_routes(const Route_record& a, const Route_record& b) const {
  const int order = compare_offers(offer(a), offer(b));
  return order != 0 ? order : prefer_used(a, b);
}

int Solomon_cand::compare_with(const Candidate& other) const {
  // The cast relies on both candidates having the same class; a Choice_candidate_list creates only
  // one kind.
  const int order = compare_offers(best_offer(), static_cast<const Solomon_cand&>(other).best_offer());
  return order != 0 ? order : prefer_used(*best_route(), *other.best_route());
}

double Cluster_cand::second_value(const Route_record& route, const Route_evaluation& after) const {
  return after.stats.zone_cost - route.sequence().order_stats().zone_cost;
}

int Cluster_cand::compare_routes(const Route_record& a, const Route_record& b) const {
  if (const int order = prefer_used(a, b)) return order;
  // Past the first test both routes are used or both are empty, so looking at one is enough.
  // Between empty routes only the cost counts.
  const int order = a.has_orders() ? CompareWithTolerance(offer(a).second_value, offer(b).second_value) : 0;
  return order != 0 ? order : CompareWithTolerance(offer(a).cost, offer(b).cost);
}

int Cluster_cand::compare_with(const Candidate& other) const {
  const Offer& theirs = static_cast<const Cluster_cand&>(other).best_offer();
  const int order = CompareWithTolerance(best_offer().second_value, theirs.second_value);
  return order != 0 ? order : CompareWithTolerance(best_offer().cost, theirs.cost);
}

int Differential_cand::compare_routes(const Route_record& a, const Route_record& b) const {
  return compare_offers(offer(a), offer(b));
}

int Differential_cand::compare_with(const Candidate& other) const {
  const auto& theirs = static_cast<const Differential_cand&>(other);
  const int order = CompareWithTolerance(regret(), theirs.regret());
  return order != 0 ? order : compare_offers(best_offer(), theirs.best_offer());
}

}  // namespace VRP::General
