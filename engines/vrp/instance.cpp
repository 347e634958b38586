/*
 * Flattens a problem into arrays addressed by index: orders become clients, routes become
 * vehicles, and their nodes become places. The steps of the constructor build on each other, since
 * the matrices need the numbered places, and both the neighbours and the price of an unassigned
 * order read legs from the matrices. Clients and vehicles stand in the order in which the problem
 * lists its orders and routes. Later loops walk both in step, and the lookups by ID need that
 * order to be ascending.
 */
#include "engines/vrp/instance.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace VRP::Medium_density {
namespace {

/// Beyond this many places the matrix is asked leg by leg rather than copied.
constexpr size_t kLargestDenseMatrix = 1600;

/// Weights of waiting and lateness in the nearness of two orders.
constexpr double kWaitWeight = 0.2;
constexpr double kLatenessWeight = 1.0;

// NaN is tested first because std::min would let it through, as every comparison with it is false.
double clamp_cost(double value) { return std::isnan(value) ? kUnreachable : std::min(value, kUnreachable); }

}  // namespace

// Keeps pointers to `calc` and `nodes`, so both must outlive the matrix. A dense matrix lies row
// by row: with three places, the leg from 1 to 2 is at 1 * 3 + 2 = 5.
Travel_matrix::Travel_matrix(const Impedance_calc& calc, const std::vector<int32_t>& nodes, bool dense)
    : calc_(&calc), nodes_(&nodes), dense_(dense), size_(nodes.size()) {
  if (!dense_) return;
  legs_.resize(size_ * size_);
  for (size_t from = 0; from < size_; ++from) {
    for (size_t to = 0; to < size_; ++to) legs_[from * size_ + to] = ask(static_cast<int>(from), static_cast<int>(to));
  }
}

Impedance Travel_matrix::ask(int from, int to) const {
  if (from == to) return {};
  const Impedance leg = calc_->leg((*nodes_)[from], (*nodes_)[to]);
  return {Duration{clamp_cost(leg.time)}, Distance{clamp_cost(leg.distance)}};
}

Instance::Instance(const Problem& problem, int neighbour_count) : problem_(&problem) {
  dimensions = problem.capacity_count();
  add_places(problem);
  add_matrices(problem);
  fill_compatibility(problem);
  fill_neighbours(neighbour_count);
  price_unassigned();
}

namespace {

/// Numbers the nodes of a problem as places, each once, in the order they are first asked for.
class Places {
 public:
  explicit Places(std::vector<int32_t>& nodes) : nodes_(nodes) {}

  // The size before the insertion is the index the new node will get. Asking for nodes 7, 9 and 7
  // gives places 0, 1 and 0.
  int of(int32_t node) {
    const auto [found, added] = places_.try_emplace(node, static_cast<int>(nodes_.size()));
    if (added) nodes_.push_back(node);
    return found->second;
  }

 private:
  std::vector<int32_t>& nodes_;
  std::unordered_map<int32_t, int> places_;
};

// A client has a soft window when `latest` comes before `hard_latest`: 100 and 120 leave 20 units
// in which lateness is possible at a price, while 130 and 120 become 120 and 120 and leave none.
// Without an assigned route, -1 is stored.
Client client_for(int32_t id, const Order& order, Places& places) {
  const Time_window& window = order.time_window;
  return Client{.order_id = id,
                .place = places.of(order.node),
                .service = order.service_time,
                .earliest = window.earliest,
                .latest = std::min(window.latest, window.hard_latest),
                .hard_latest = window.hard_latest,
                .inbound = order.inbound_arrive_time,
                .outbound = order.outbound_depart_time,
                .delivery = order.dropoff,
                .pickup = order.pickup,
                .anchor = order.anchor_rule,
                .rule = order.assignment_rule,
                .assigned_route = order.assigned_route.value_or(-1),
                .has_sequence = order.assigned_sequence.has_value(),
                .revenue = order.revenue};
}

// Both depots must be set, as they are read unchecked. The start has to suit the workday and the
// depot alike: a day from 8 at a depot that opens at 9 starts at 9.
Vehicle vehicle_for(int32_t id, const Route& route, Places& places) {
  const Workday& day = route.workday;
  const Time_window& opening = route.start_depot->time_window;
  const Time_window& closing = route.end_depot->time_window;
  return Vehicle{.route_id = id,
                 .start_place = places.of(route.start_depot->node),
                 .end_place = places.of(route.end_depot->node),
                 .start_service = route.start_depot_service_time,
                 .end_service = route.end_depot_service_time,
                 .start_earliest = std::max(day.earliest_start.value, opening.earliest),
                 .start_latest = std::min(day.latest_start.value, opening.hard_latest),
                 .end_earliest = closing.earliest,
                 .end_latest = closing.hard_latest,
                 .overtime_start = day.overtime_start.value,
                 .max_time = day.max_total_time.value,
                 .max_travel = day.max_total_travel_time.value,
                 .max_distance = day.max_total_distance.value,
                 .max_orders = route.max_order_count,
                 .costs = route.costs,
                 .capacity = route.capacities};
}

}  // namespace

void Instance::add_places(const Problem& problem) {
  Places places(nodes_);
  for (const auto& [id, order] : problem.orders()) {
    Client& client = clients.emplace_back(client_for(id, order, places));
    has_soft_windows |= client.latest < client.hard_latest;
  }
  for (const auto& [id, route] : problem.routes()) vehicles.push_back(vehicle_for(id, route, places));
  const Objective_weights& weights = problem.objective_weights();
  lateness_rate = weights.violation_weight * problem.penalty_costs().time_penalty_cost;
}

void Instance::add_matrices(const Problem& problem) {
  // The limit holds for each matrix: 1600 places already make 2,560,000 legs.
  const bool dense = nodes_.size() <= kLargestDenseMatrix;
  matrices.reserve(vehicles.size());
  auto route = problem.routes().begin();
  for (Vehicle& vehicle : vehicles) {
    const Impedance_calc& calc = *(route++)->second.impedance_calc;
    const auto same = std::ranges::find_if(matrices, [&](const Travel_matrix& m) { return m.calc().is_same(calc); });
    // Without a match this is the number of matrices so far, which is the index the new one gets
    // below, so it must be taken before the matrix is added. Calculators A, B, A give 0, 1, 0.
    vehicle.matrix = static_cast<int>(same - matrices.begin());
    if (same == matrices.end()) matrices.emplace_back(calc, nodes_, dense);
  }
}

// Fills one row per vehicle: with 10 clients, vehicle 2 and client 3 meet at 2 * 10 + 3 = 23. Zone
// costs get room only if some route has a zone and the rate is positive, so their being empty
// means that there is nothing to charge.
void Instance::fill_compatibility(const Problem& problem) {
  const size_t count = clients.size();
  compatibility_.assign(vehicles.size() * count, 0);
  bool zones = false;
  for (const auto& [id, route] : problem.routes()) zones |= route.zone != nullptr;
  const double zone_rate = problem.objective_weights().zone_weight * problem.penalty_costs().distance_penalty_cost;
  if (zones && zone_rate > 0) zone_costs_.assign(vehicles.size() * count, 0);

  int v = 0;
  for (const auto& [route_id, route] : problem.routes()) {
    int c = 0;
    for (const auto& [order_id, order] : problem.orders()) {
      Violation_flags flags = problem.route_order_flags(route, order);
      if (route.zone) {
        const double outside = route.zone->penalty_at(order.location);
        // An infinite penalty becomes a flag that rules the pair out, and so never enters the sums
        // of costs.
        if (std::isinf(outside)) {
          flags |= Violation::kHardZone;
        } else if (!zone_costs_.empty()) {
          zone_costs_[v * count + c] = zone_rate * outside;
        }
      }
      compatibility_[v * count + c] = flags;
      ++c;
    }
    ++v;
  }
}

void Instance::fill_neighbours(int count) {
  const int n = client_count();
  neighbours.assign(n, {});
  if (n < 2 || matrices.empty()) return;
  // Nearness is measured on the first matrix alone, whichever ones the vehicles use.
  const Travel_matrix& matrix = matrices.front();
  const auto nearness = [&](const Client& a, const Client& b) {
    const Impedance leg = matrix.leg(a.place, b.place);
    const double ready = std::isfinite(a.earliest) ? a.earliest + a.service + leg.time : -kInfinity;
    const double wait = std::isfinite(b.earliest) && std::isfinite(ready) ? std::max(0.0, b.earliest - ready) : 0;
    const double late = std::isfinite(ready) && std::isfinite(b.latest) ? std::max(0.0, ready - b.latest) : 0;
    // With a distance of 10 and b reached at 50, an opening at 60 gives 10 + 0.2 * 10 = 12, and a
    // close at 40 gives 10 + 1 * 10 = 20. Infinite window ends add nothing.
    return leg.distance + kWaitWeight * wait + kLatenessWeight * late;
  };
  const int keep = std::min(count, n - 1);
  std::vector<std::pair<double, int>> ranked;
  for (int i = 0; i < n; ++i) {
    ranked.clear();
    for (int j = 0; j < n; ++j) {
      // Takes the better direction, so that two orders are equally near to each other. Their lists
      // can still differ, since each keeps only its own nearest.
      if (j != i) ranked.emplace_back(std::min(nearness(clients[i], clients[j]), nearness(clients[j], clients[i])), j);
    }
    // Sorts only the part that is kept. Equal nearness falls back on the lower index, which keeps
    // the lists repeatable.
    std::ranges::partial_sort(ranked, ranked.begin() + keep);
    for (int k = 0; k < keep; ++k) neighbours[i].push_back(ranked[k].second);
  }
}

void Instance::price_unassigned() {
  // Serving an order costs at most its round trip from the dearest route's depot and its service, plus a route.
  double dearest = 0;
  for (int v = 0; v < vehicle_count(); ++v) {
    const Vehicle& vehicle = vehicles[v];
    const Travel_matrix& matrix = matrix_of(v);
    for (const Client& client : clients) {
      const Impedance out = matrix.leg(vehicle.start_place, client.place);
      const Impedance back = matrix.leg(client.place, vehicle.end_place);
      // An unreachable leg would swamp the maximum, and with it every price derived from it.
      if (out.time >= kUnreachable || back.time >= kUnreachable) continue;
      const double trip = (out.time + back.time + client.service) * vehicle.costs.cost_per_unit_overtime +
                          (out.distance + back.distance) * vehicle.costs.cost_per_unit_distance;
      dearest = std::max(dearest, trip + vehicle.costs.fixed_cost);
    }
  }
  // Stays above the dearest trip and above zero, even if no order can be reached: 100 gives 201,
  // and 0 gives 1.
  unassigned_cost = 2 * dearest + 1;
  most_revenue = 0;
  for (const Client& client : clients) most_revenue = std::max(most_revenue, client.revenue);
  // One such order outweighs all the others left out together: with 3 clients at 201 each it costs
  // 201 * 4 = 804, against 603. The factor doubles as soon as any order has revenue.
  kept_route_unassigned_cost = (most_revenue > 0 ? 2 : 1) * unassigned_cost * (client_count() + 1);
}

// Orders that must keep their route come first, then those of higher revenue. The sort is stable,
// so ties stay in the order the caller gave.
void Instance::put_first_what_matters(std::vector<int>& clients_waiting) const {
  std::ranges::stable_sort(clients_waiting, [&](int a, int b) {
    if (keeps_route(a) != keeps_route(b)) return keeps_route(a);
    return clients[a].revenue > clients[b].revenue;
  });
}

// The search stops at the first ID that is not smaller, so equality still has to be checked: among
// 3, 5 and 9, asking for 4 stops at 5 and answers -1.
int Instance::client_of(int32_t order_id) const {
  const auto found = std::ranges::lower_bound(clients, order_id, {}, &Client::order_id);
  return found != clients.end() && found->order_id == order_id ? static_cast<int>(found - clients.begin()) : -1;
}

int Instance::vehicle_of(int32_t route_id) const {
  const auto found = std::ranges::lower_bound(vehicles, route_id, {}, &Vehicle::route_id);
  return found != vehicles.end() && found->route_id == route_id ? static_cast<int>(found - vehicles.begin()) : -1;
}

}  // namespace VRP::Medium_density
