#pragma once

#include <cstdint>
#include <vector>

#include "travexor/vrp/model/problem.h"

namespace VRP::Medium_density {

/// A leg that cannot be driven costs this much: the largest float, so that differences of costs stay finite.
inline constexpr double kUnreachable = kInfiniteCost;

/// Travel between the places of a problem, for the routes that share one impedance calculator. Places are numbered
/// densely by `Instance`; the matrix is filled in advance when it is small and asks the calculator otherwise.
class Travel_matrix {
 public:
  Travel_matrix(const Impedance_calc& calc, const std::vector<int32_t>& nodes, bool dense);

  double time(int from, int to) const { return leg(from, to).time; }
  double distance(int from, int to) const { return leg(from, to).distance; }
  Impedance leg(int from, int to) const { return dense_ ? legs_[from * size_ + to] : ask(from, to); }
  const Impedance_calc& calc() const { return *calc_; }

 private:
  /// Clamped, so that no infinity reaches an arithmetic.
  Impedance ask(int from, int to) const;

  const Impedance_calc* calc_;
  const std::vector<int32_t>* nodes_;
  bool dense_;
  size_t size_;
  std::vector<Impedance> legs_;  ///< Time and distance side by side, read together.
};

/// An order as the search sees it. Times are on the engine's axis.
struct Client {
  int32_t order_id = 0;
  int place = 0;
  double service = 0;
  double earliest = -kInfinity;
  double latest = kInfinity;       ///< Service may start later, at a price.
  double hard_latest = kInfinity;  ///< Service may not start later.
  double inbound = -kInfinity;     ///< The route may not start before it.
  double outbound = kInfinity;     ///< The route must have ended by it.
  Quantities delivery{};
  Quantities pickup{};
  Anchor_rule anchor = Anchor_rule::kNone;
  Assignment_rule rule = Assignment_rule::kFree;
  int32_t assigned_route = -1;  ///< Route ID of a pre-assignment, -1 for none.
  bool has_sequence = false;    ///< The pre-assignment gives it a place among the route's loaded orders.
  double revenue = 0;
};

/// A route as the search sees it.
struct Vehicle {
  int32_t route_id = 0;
  int matrix = 0;  ///< Index into `Instance::matrices`.
  int start_place = 0;
  int end_place = 0;
  double start_service = 0;
  double end_service = 0;
  double start_earliest = 0;  ///< The route starts in [start_earliest, start_latest].
  double start_latest = 0;
  double end_earliest = -kInfinity;
  double end_latest = kInfinity;  ///< The end depot must be reached by then.
  double overtime_start = kInfinity;
  double max_time = kInfinity;
  double max_travel = kInfinity;
  double max_distance = kInfinity;
  int32_t max_orders = Route::kMaxOrderCount;
  Cost_params costs;
  Quantities capacity{};
  Violation_flags empty_flags = 0;  ///< Why the route cannot run even without orders.
};

/// The problem flattened into arrays, with the compatibility of each route and order, the soft-zone costs and the
/// neighbour lists. It is built from a finalised problem and does not change while the search runs.
class Instance {
 public:
  Instance(const Problem& problem, int neighbour_count);
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  const Problem& problem() const { return *problem_; }
  int client_count() const { return static_cast<int>(clients.size()); }
  int vehicle_count() const { return static_cast<int>(vehicles.size()); }
  const Travel_matrix& matrix_of(int vehicle) const { return matrices[vehicles[vehicle].matrix]; }

  /// Why the vehicle cannot serve the client alone; 0 when it can.
  Violation_flags incompatibility(int vehicle, int client) const {
    return compatibility_[vehicle * clients.size() + client];
  }
  bool allows(int vehicle, int client) const { return incompatibility(vehicle, client) == 0; }
  /// The cost of serving the client outside the vehicle's soft zone.
  double zone_cost(int vehicle, int client) const {
    return zone_costs_.empty() ? 0 : zone_costs_[vehicle * clients.size() + client];
  }
  bool has_zone_costs() const { return !zone_costs_.empty(); }
  /// Index of the client with that order ID, -1 when there is none.
  int client_of(int32_t order_id) const;
  int vehicle_of(int32_t route_id) const;

  std::vector<Client> clients;    ///< By ascending order ID.
  std::vector<Vehicle> vehicles;  ///< By ascending route ID.
  std::vector<Travel_matrix> matrices;
  std::vector<std::vector<int>> neighbours;  ///< Of each client, the nearest first.
  int dimensions = 0;
  bool has_soft_windows = false;
  double lateness_rate = 0;    ///< Cost of a unit of time served late in a soft window.
  double unassigned_cost = 0;  ///< Of each order left out; more than any order can cost to serve.
  /// The most revenue of any order, 0 where none has any. Leaving out an order costs `unassigned_cost`, and as much
  /// again times its revenue over the most: one of the most revenue costs twice as much to leave out as one without,
  /// which steers the search toward the revenue without drowning the costs of the routes; plans rank by the revenue
  /// that they leave out before anything else but kept routes.
  double most_revenue = 0;
  /// Of an order left out that must keep its route: more than all the others left out, so that no search serves them
  /// in its place.
  double kept_route_unassigned_cost = 0;

  bool keeps_route(int client) const { return clients[client].assigned_route >= 0; }
  double cost_of_leaving_out(int client) const {
    if (keeps_route(client)) return kept_route_unassigned_cost;
    // The share is at most 1: a cost per unit of revenue would overflow where the most revenue is tiny.
    return most_revenue > 0 ? unassigned_cost * (1 + clients[client].revenue / most_revenue) : unassigned_cost;
  }
  /// Orders that must keep their routes first, then those of more revenue before those of less, before others take
  /// their room; orders alike keep their order.
  void put_first_what_matters(std::vector<int>& clients_waiting) const;

 private:
  void add_places(const Problem& problem);
  void add_matrices(const Problem& problem);
  void fill_compatibility(const Problem& problem);
  void fill_neighbours(int count);
  void price_unassigned();

  const Problem* problem_;
  std::vector<int32_t> nodes_;  ///< Of each place; the matrices refer to it.
  std::vector<Violation_flags> compatibility_;
  std::vector<double> zone_costs_;
};

}  // namespace VRP::Medium_density
