/*
 * Keeps the routes of a solution with cached pieces of each, so that a change can be priced
 * without walking whole routes. Changes to a route's orders end in refresh, which rebuilds the
 * cached pieces and the price from the order list and records where each order now stands. The
 * pricing methods join pieces and store nothing; a caller applies a change with set_clients and
 * can then check its predicted price with verify. An order without a route has -1 in route_of_,
 * and the scores at the end weigh such orders against the routes' prices.
 */
#include "engines/vrp/plan.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>

namespace VRP::Medium_density {

Plan::Plan(const Instance& instance, const Penalties& penalties)
    : instance_(&instance),
      penalties_(penalties),
      route_of_(instance.client_count(), -1),
      position_of_(instance.client_count(), -1),
      locked_(instance.client_count(), 0) {
  // The builders and each route's end depot must be in place before refresh, which joins and
  // prices with them even for an empty route.
  for (int m = 0; m < static_cast<int>(instance.matrices.size()); ++m) builders_.emplace_back(instance, m);
  routes_.resize(instance.vehicle_count());
  for (int r = 0; r < instance.vehicle_count(); ++r) {
    const Vehicle& vehicle = instance.vehicles[r];
    routes_[r].vehicle = r;
    routes_[r].end_depot =
        Segment_builder::of_depot(vehicle.end_place, vehicle.end_service, vehicle.end_earliest, vehicle.end_latest);
    refresh(r);
  }
}

Segment Plan::stretch(int r, int from, int to) const { return stretch_for(r, from, to, r); }

Segment Plan::stretch_for(int r, int from, int to, int target) const {
  const Route_state& route = routes_[r];
  const bool same_matrix =
      instance_->vehicles[route.vehicle].matrix == instance_->vehicles[routes_[target].vehicle].matrix;
  // The cached suffix was joined with the route's own matrix, so it serves only a target on the
  // same matrix; other stretches are joined stop by stop.
  if (same_matrix && to == route.size()) return route.suffix[from];
  const Segment_builder& join = builder(target);
  Segment result;
  for (int i = from; i < to; ++i)
    result = join.join(result, Segment_builder::of_client(instance_->clients[route.clients[i]]));
  return result;
}

Outline Route_state::span(int from, int to) const {
  Outline result;
  if (from >= to) return result;
  // Prefix k covers the start depot and the first k orders. For from = 1 and to = 3, travel is
  // prefix 3 less prefix 2, which leaves just the leg between the two stops, while service is
  // prefix 3 less prefix 1, which keeps the service of both.
  const Segment& head = prefix[from + 1];
  const Segment& whole = prefix[to];
  result.first = head.last;
  result.last = whole.last;
  result.count = to - from;
  result.travel = whole.travel - head.travel;
  result.distance = whole.distance - head.distance;
  result.service = whole.service - prefix[from].service;
  return result;
}

Outline Plan::outline_for(int r, int from, int to, int target) const {
  const Segment_builder& join = builder(target);
  Outline result;
  for (int i = from; i < to; ++i) {
    const Client& client = instance_->clients[routes_[r].clients[i]];
    Outline leaf;
    leaf.first = leaf.last = client.place;
    leaf.count = 1;
    leaf.service = client.service;
    result = join.join(result, leaf);
  }
  return result;
}

// The body must already begin with the start depot and must not hold the end depot, which is
// joined here.
Route_price Plan::price_of(int r, const Segment& body, double zone_cost) const {
  const Route_state& route = routes_[r];
  const Vehicle& vehicle = instance_->vehicles[route.vehicle];
  const Segment whole = builder(r).join(body, route.end_depot);
  return price_route(*instance_, vehicle, whole, penalties_, zone_cost);
}

double Plan::zone_cost(int r, int from, int to, int vehicle) const {
  if (!instance_->has_zone_costs()) return 0;
  double sum = 0;
  for (int i = from; i < to; ++i) sum += instance_->zone_cost(vehicle, routes_[r].clients[i]);
  return sum;
}

void Plan::set_clients(int r, std::vector<int> clients) {
  for (int client : routes_[r].clients) route_of_[client] = -1;
  routes_[r].clients = std::move(clients);
  refresh(r);
}

// Both old lists are cleared before either refresh. If order 7 moves from r2 to r1, clearing r2
// after refreshing r1 would reset the route just recorded for 7 to -1.
void Plan::set_clients(int r1, std::vector<int> clients1, int r2, std::vector<int> clients2) {
  for (int client : routes_[r1].clients) route_of_[client] = -1;
  for (int client : routes_[r2].clients) route_of_[client] = -1;
  routes_[r1].clients = std::move(clients1);
  routes_[r2].clients = std::move(clients2);
  refresh(r1);
  refresh(r2);
}

void Plan::insert(int r, int position, int client) {
  assert(route_of_[client] < 0);
  auto& clients = routes_[r].clients;
  clients.insert(clients.begin() + position, client);
  refresh(r);
}

void Plan::remove(int client) {
  const int r = route_of_[client];
  if (r < 0) return;
  auto& clients = routes_[r].clients;
  clients.erase(clients.begin() + position_of_[client]);
  // Refresh visits just the orders still in the route, so the removed one is reset here, after its
  // position has served the erase.
  route_of_[client] = position_of_[client] = -1;
  refresh(r);
}

void Plan::set_penalties(const Penalties& penalties) {
  penalties_ = penalties;
  for (Route_state& route : routes_) {
    Route_price& price = route.price;
    if (price.cost == kForbidden) continue;
    // The amounts of warp, overload and excess distance do not depend on the weights, so no
    // segment is joined again. With warp 3 at weight 10 and overload 2 at weight 5, the penalty is
    // 40.
    price.penalty =
        penalties.warp * price.warp + penalties.load * price.overload + penalties.distance * price.excess_distance;
  }
}

void Plan::refresh(int r) {
  Route_state& route = routes_[r];
  const Vehicle& vehicle = instance_->vehicles[route.vehicle];
  const Segment_builder& join = builder(r);
  const int n = route.size();
  route.prefix.resize(n + 1);
  route.suffix.resize(n + 1);
  route.locked_before.resize(n + 1);
  route.prefix[0] = Segment_builder::of_depot(vehicle.start_place, vehicle.start_service, vehicle.start_earliest,
                                              vehicle.start_latest);
  route.locked_before[0] = 0;
  route.zone_cost = 0;
  for (int i = 0; i < n; ++i) {
    const int client = route.clients[i];
    route_of_[client] = r;
    position_of_[client] = i;
    route.prefix[i + 1] = join.join(route.prefix[i], Segment_builder::of_client(instance_->clients[client]));
    route.locked_before[i + 1] = route.locked_before[i] + locked_[client];
    route.zone_cost += instance_->zone_cost(route.vehicle, client);
  }
  // Suffix i holds the orders from i on without the end depot, so the one past the last order is
  // empty. The loop runs backwards because each suffix extends the next.
  route.suffix[n] = Segment{};
  for (int i = n - 1; i >= 0; --i) {
    route.suffix[i] = join.join(Segment_builder::of_client(instance_->clients[route.clients[i]]), route.suffix[i + 1]);
  }
  route.price =
      price_route(*instance_, vehicle, join.join(route.prefix[n], route.end_depot), penalties_, route.zone_cost);
}

std::vector<int> Plan::unassigned() const {
  std::vector<int> result;
  for (int c = 0; c < static_cast<int>(route_of_.size()); ++c) {
    if (route_of_[c] < 0) result.push_back(c);
  }
  return result;
}

int Plan::unassigned_count() const { return static_cast<int>(std::ranges::count(route_of_, -1)); }

int Plan::unassigned_kept_route_count() const {
  int count = 0;
  for (int c = 0; c < static_cast<int>(route_of_.size()); ++c) count += route_of_[c] < 0 && instance_->keeps_route(c);
  return count;
}

double Plan::left_out_cost() const {
  double sum = 0;
  for (int c = 0; c < static_cast<int>(route_of_.size()); ++c) {
    // With an unassigned cost of 1000 and a most revenue of 100, an order of revenue 50 adds 1500,
    // unless it must keep its route and takes that fixed cost instead.
    if (route_of_[c] < 0) sum += instance_->cost_of_leaving_out(c);
  }
  return sum;
}

double Plan::left_out_revenue() const {
  double sum = 0;
  for (int c = 0; c < static_cast<int>(route_of_.size()); ++c) {
    if (route_of_[c] < 0) sum += instance_->clients[c].revenue;
  }
  return sum;
}

double Plan::objective() const {
  double sum = left_out_cost();
  for (const Route_state& route : routes_) sum += route.price.total();
  return sum;
}

double Plan::cost() const {
  double sum = 0;
  for (const Route_state& route : routes_) sum += route.price.cost;
  return sum;
}

// A frozen route passes whatever its price, and orders left out do not count against the plan
// here.
bool Plan::feasible() const {
  return std::ranges::all_of(routes_, [](const Route_state& route) {
    return route.frozen || (route.price.cost < kForbidden && route.price.feasible());
  });
}

// Each criterion decides only when those before it tie, so with kept routes and revenue equal, an
// infeasible plan leaving out one order beats a feasible one leaving out two. Plans equal
// throughout give false both ways.
bool Plan::better_than(const Plan& other) const {
  const int kept = unassigned_kept_route_count();
  const int their_kept = other.unassigned_kept_route_count();
  if (kept != their_kept) return kept < their_kept;
  if (const int revenue = CompareWithTolerance(left_out_revenue(), other.left_out_revenue()); revenue != 0) {
    return revenue < 0;
  }
  const int mine = unassigned_count();
  const int theirs = other.unassigned_count();
  if (mine != theirs) return mine < theirs;
  if (feasible() != other.feasible()) return feasible();
  return CompareWithTolerance(objective(), other.objective()) < 0;
}

void Plan::verify(int r, double predicted) const {
  // The cached price was rebuilt from single stops; a prediction from cached pieces must agree with it.
  const double actual = routes_[r].price.total();
  const double tolerance = 1e-6 * (1 + std::abs(actual));
  // The tolerance grows with the price: 0.01 at 9999. The negated test also throws when a price is
  // not a number, since such a comparison is false.
  if (!(std::abs(actual - predicted) <= tolerance || (actual == kForbidden && predicted == kForbidden))) {
    throw std::logic_error("incremental route price differs from the full evaluation");
  }
}

}  // namespace VRP::Medium_density
