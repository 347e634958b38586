/*
 * Fills routes one insertion at a time, with every remaining order priced in every route. The
 * caller alternates select_candidate, which leaves its choice in selected_, and insert_selected,
 * which uses it up. A selection keeps the orders of highest revenue and lets the candidates'
 * criterion decide among them. After an insertion only the changed route is priced again, along
 * with the empty routes if the shared estimates moved.
 */
#include "travexor/vrp/construction/choice_candidate_list.h"

#include <algorithm>
#include <array>

#include "travexor/vrp/search/greedy_nbr_hood.h"

namespace VRP::General {
namespace {

constexpr int kResequencingPatience = 8;

bool is_route_fixed(const Candidate& candidate) {
  return candidate.order().definition->assignment_rule == Assignment_rule::kPreserveRoute;
}

// A pair is placed as one candidate and competes with its total: 30 and 20 count as 50.
double revenue_of(const Order_record& order) {
  return order.definition->revenue + (order.pair_first ? order.pair_first->definition->revenue : 0);
}

/// For a pair, the sum of both orders' distances.
double distance_from_zone(const Route_record& route, const Order_record& order) {
  const Zone* zone = route.sequence().zone();
  if (!zone) return 0;
  return zone->distance_to_order(*order.definition) +
         (order.pair_first ? zone->distance_to_order(*order.pair_first->definition) : 0);
}

double mean_distance_from_zone(const Route_record& route, const Order_record& order) {
  // The mean makes pairs comparable with single orders: distances of 4 and 6 count as 5.
  return distance_from_zone(route, order) / (order.pair_first ? 2 : 1);
}

}  // namespace

Status Choice_candidate_list::initialize() {
  const std::vector<Order_record*> orders = folder_.collect_free_unassigned();
  // The estimator must exist before the first candidate, since each candidate keeps a reference to
  // it.
  estimator_.emplace(folder_, orders, kind_ == Candidate_kind::kDifferential ? 0.5 : 1.0);
  for (Order_record* order : orders) {
    candidates_.emplace_back(make_candidate(*order))->evaluate_routes();
    if (folder_.is_interrupted()) return Status::kInterrupted;
  }
  return Status::kOk;
}

std::unique_ptr<Candidate> Choice_candidate_list::make_candidate(Order_record& order) {
  if (kind_ == Candidate_kind::kSolomon) return std::make_unique<Solomon_cand>(folder_, order, *estimator_);
  if (kind_ == Candidate_kind::kCluster) return std::make_unique<Cluster_cand>(folder_, order, *estimator_);
  return std::make_unique<Differential_cand>(folder_, order, *estimator_);
}

bool Choice_candidate_list::select_candidate() {
  // In cluster mode an empty route is opened only when no order has a used route as its best one.
  // In the other mode an empty list ends the construction.
  const std::vector<Candidate*> choices = richest_eligible(/*used_routes_only=*/cluster_mode_);
  if (!choices.empty()) {
    selected_ = std::ranges::min(choices, [](const Candidate* a, const Candidate* b) { return a->precedes(*b); });
  } else {
    selected_ = cluster_mode_ ? select_seed(richest_eligible(/*used_routes_only=*/false)) : nullptr;
  }
  return selected_ != nullptr;
}

std::vector<Candidate*> Choice_candidate_list::richest_eligible(bool used_routes_only) const {
  // Orders that must keep their route go first, but one that does not fit there holds up nobody.
  const bool fixed_only = std::ranges::any_of(
      candidates_, [](const auto& candidate) { return candidate->best_route() && is_route_fixed(*candidate); });
  std::vector<Candidate*> richest;
  double top_revenue = -kInfinity;
  for (const auto& candidate : candidates_) {
    const Route_record* route = candidate->best_route();
    // If the orders that must keep their route all have empty ones, the search limited to used
    // routes finds nothing, and select_candidate then picks its seed from these orders.
    if (!route || (fixed_only && !is_route_fixed(*candidate)) || (used_routes_only && !route->has_orders())) continue;
    const double revenue = revenue_of(candidate->order());
    // Revenues of 10, 50, 50 and 20 leave the two orders with 50: the first 50 clears the list,
    // the second joins it and 20 is passed over.
    if (revenue < top_revenue) continue;
    if (revenue > top_revenue) richest.clear();
    top_revenue = revenue;
    richest.push_back(candidate.get());
  }
  return richest;
}

Candidate* Choice_candidate_list::select_seed(const std::vector<Candidate*>& choices) const {
  // The order farthest from every route in use; of equals, the one that the criterion would leave for last.
  Candidate* seed = nullptr;
  double farthest = 0;
  for (Candidate* candidate : choices) {
    const double distance = seed_distance(candidate->order());
    const int order = CompareWithTolerance(distance, farthest);
    // The first choice is taken whatever its distance, so seed is set before precedes is called on
    // it, and only an empty list gives null.
    if (!seed || order > 0 || (order == 0 && seed->precedes(*candidate))) {
      seed = candidate;
      farthest = distance;
    }
  }
  return seed;
}

double Choice_candidate_list::seed_distance(const Order_record& order) const {
  // While no route is in use, all orders get this same value and distance cannot tell them apart.
  double nearest = kInfiniteCost;
  for (const Route_record& route : folder_.routes()) {
    if (route.has_orders()) nearest = std::min(nearest, distance_from_zone(route, order));
  }
  return nearest;
}

Status Choice_candidate_list::insert_selected() {
  Route_record& route = *selected_->best_route();
  const int previous_order_count = route.order_count();
  // This reads the candidate's offers and best route, so it has to come before the candidate is
  // destroyed below.
  const bool estimates_changed = estimator_->withdraw(*selected_);
  if (route.commit_insertion(selected_->order(), selected_->placement())) return Status::kRefused;
  folder_.summarize_solution();

  // Swapping with the last element avoids shifting the rest, at the price of the list's order. The
  // removal destroys the candidate that selected_ points to, hence the reset.
  std::swap(*std::ranges::find(candidates_, selected_, &std::unique_ptr<Candidate>::get), candidates_.back());
  candidates_.pop_back();
  selected_ = nullptr;
  // Resequencing comes before the refresh, so that the new offers are priced against the route's
  // final sequence.
  resequence(route, previous_order_count);
  return refresh_after_insert(route, estimates_changed);
}

void Choice_candidate_list::resequence(Route_record& route, int previous_order_count) {
  const int frequency = cluster_mode_ ? folder_.settings().insertion_resequence_freq : 1;
  // Integer division detects a crossed multiple of the frequency, even when the count jumps over
  // it. With 5, going from 4 to 6 orders runs the search and going from 6 to 7 does not. The
  // frequency must not be 0.
  if (previous_order_count / frequency == route.order_count() / frequency) return;
  Tabu_search search(folder_, kResequencingPatience);
  Greedy_nbr_hood neighborhood(folder_, std::array{&route}, std::array{Move_category_id::kSingleIntra}, search);
  search.run_heuristic(neighborhood);
}

Status Choice_candidate_list::refresh_after_insert(const Route_record& route, bool estimates_changed) {
  const double radius = offer_radius(route);
  for (const auto& candidate : candidates_) {
    if (folder_.is_interrupted()) return Status::kInterrupted;
    // An order outside the radius loses this route only until the route's next update, when the
    // radius is measured afresh.
    const bool skip = radius < kInfinity && mean_distance_from_zone(route, candidate->order()) > radius;
    candidate->update_route(route, skip, estimates_changed);
  }
  // Catches an interruption that came during the last update.
  return folder_.is_interrupted() ? Status::kInterrupted : Status::kOk;
}

// With a limited candidate count, a route is offered only to as many of its nearest orders as it has room for, and
// that count more.
double Choice_candidate_list::offer_radius(const Route_record& route) const {
  // With a setting of 3, a maximum of 20 orders and 12 in the route, the 11 nearest orders keep
  // the offer.
  const int64_t limit =
      int64_t{folder_.settings().insertion_candidate_count} + route.definition().max_order_count - route.order_count();
  if (!cluster_mode_ || limit >= std::ssize(candidates_)) return kInfinity;
  std::vector<double> distances;
  for (const auto& candidate : candidates_) distances.push_back(mean_distance_from_zone(route, candidate->order()));
  // Puts the limit-th smallest distance in its place without a full sort. Orders at exactly that
  // distance stay inside the radius, so ties can admit more than the limit.
  std::ranges::nth_element(distances, distances.begin() + limit - 1);
  return distances[limit - 1];
}

}  // namespace VRP::General
