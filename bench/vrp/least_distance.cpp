/*
 * Turns an instance into a routing problem whose cost is almost purely its distance, takes it
 * through an engine stage by stage, and prints the resulting routes. A site's index serves as its
 * node in the matrix, the depot, the orders and the exported stops, so printing can look up the
 * number the file gave it. A status other than kOk becomes an exception, so a caller gets the
 * routes of a completed solve or none. The solve is handed in as a function, which lets different
 * engines share the reading, timing and printing.
 */
#include "bench/vrp/least_distance.h"

#include <fmt/core.h>

#include <algorithm>
#include <memory_resource>
#include <stdexcept>

#include "bench/support/report.h"

namespace kovu::bench {
namespace {

/// The engine needs time to cost something; this is too little to outweigh any distance.
constexpr double kCostPerUnitTime = 1e-6;

// `what` begins the message, so a status of 3 from construction reads "construction failed with
// status 3".
void Require(VRP::Status status, const char* what) {
  if (status != VRP::Status::kOk) {
    throw std::runtime_error(fmt::format("{} failed with status {}", what, static_cast<int>(status)));
  }
}

/// A site's node is its index.
class DistanceMatrix final : public VRP::Impedance_calc {
 public:
  // Row by row, with `from` in the outer loop, as get_impedance indexes it: among 3 sites, the leg
  // from 2 to 1 is at 2 * 3 + 1 = 7.
  explicit DistanceMatrix(const Instance& instance) : size_(instance.sites.size()) {
    for (const Instance::Site& from : instance.sites) {
      for (const Instance::Site& to : instance.sites) distances_.push_back(instance.Distance(from, to));
    }
  }

  bool is_plain() const override { return true; }
  bool is_same(const Impedance_calc& other) const override { return this == &other; }
  VRP::Impedance get_impedance(int32_t from, int32_t to) const override {
    // The instances drive at one unit of distance per unit of time.
    const double distance = distances_[from * size_ + to];
    return {VRP::Duration{distance}, VRP::Distance{distance}};
  }

 private:
  size_t size_;
  std::vector<double> distances_;
};

template <class Record>
void Place(Record& record, int32_t node, const Instance::Site& site) {
  Require(record.set_location(node), "placing a site");
  const VRP::Duration due{site.due_time};
  Require(record.time_window.set(VRP::Duration{site.ready_time}, due, due), "setting a time window");
  record.location = site.location;
}

void AddVehicle(VRP::Route& route, const Instance& instance, const VRP::Depot& depot) {
  // A site without a ready time holds minus infinity, which becomes 0 here. Earliest and latest
  // start are then the same, so every route starts its workday at that one moment.
  const VRP::Duration start{std::max(0.0, depot.time_window.earliest)};
  Require(route.SetStartDepot(depot, VRP::Duration{}), "setting the start depot");
  Require(route.SetEndDepot(depot, VRP::Duration{}), "setting the end depot");
  Require(route.SetWorkday({.earliest_start = start, .latest_start = start}), "setting the workday");
  // A route of distance 1000 that lasts 1500 units of time costs 1000 + 0.0015.
  Require(route.SetCostParams({.cost_per_unit_time = kCostPerUnitTime,
                               .cost_per_unit_overtime = kCostPerUnitTime,
                               .cost_per_unit_distance = 1}),
          "setting the costs");
  // Every site but the depot, so one vehicle may take all the orders and this count never limits a
  // route: 101 sites give 100.
  Require(route.set_max_num_orders(static_cast<int32_t>(instance.sites.size()) - 1), "setting the order count");
  route.set_capacity({instance.capacity});
}

// The depot comes first because each vehicle starts and ends there. The penalties are taken from
// the problem's own averages, so they are set once the orders and routes are in. The instance must
// hold at least the depot, since sites[0] is read unconditionally.
void FillProblem(VRP::Problem& problem, const Instance& instance, const DistanceMatrix& matrix) {
  const int32_t largest_node = static_cast<int32_t>(instance.sites.size()) - 1;
  VRP::Depot& depot = *problem.add_depot(0);
  Place(depot, 0, instance.sites[0]);
  for (int32_t node = 1; node <= largest_node; ++node) {
    VRP::Order& order = *problem.add_order(node);
    Place(order, node, instance.sites[node]);
    Require(order.SetSvcTime(VRP::Duration{instance.sites[node].service_time}), "setting a service time");
    order.set_dropoff_qty({instance.sites[node].demand});
  }
  for (int32_t id = 0; id < instance.vehicle_count; ++id) AddVehicle(*problem.add_route(id, matrix), instance, depot);
  Require(problem.set_impedance_calc_config({.largest_node = largest_node, .has_distance = true}), "setting units");
  Require(problem.set_penalty_cost_params(problem.average_penalty_costs()), "setting the penalties");
  problem.FinalizeProblem();
}

// Stops that are not orders are skipped, so the depot appears only in TSPLIB output, once, at the
// head of the line.
void PrintRoute(const Instance& instance, const VRP::Route_export& route) {
  fmt::print("route:");
  if (instance.format == Instance::Format::kTsplib) fmt::print(" {}", instance.sites[0].number);
  for (const VRP::Stop_export& stop : route.stops) {
    if (stop.kind == VRP::Stop_kind::kOrder) fmt::print(" {}", instance.sites[stop.node].number);
  }
  fmt::print("\n");
}

}  // namespace

std::vector<VRP::Route_export> SolveForLeastDistance(const Instance& instance, VRP::Engine& engine,
                                                     VRP::Environment::Solver_overrides& settings) {
  std::pmr::unsynchronized_pool_resource memory;
  // Declared after the memory and before the problem, so that both outlive the problem built on
  // them.
  const DistanceMatrix matrix(instance);
  VRP::Problem problem(&memory, true, instance.format == Instance::Format::kSolomon ? 1 : 0);
  FillProblem(problem, instance, matrix);

  const auto [environment, status] = engine.create_environment(problem, nullptr);
  Require(status, "creating the environment");
  Require(environment->initialize(settings).status, "initialization");
  const auto solution = engine.create_solution(*environment);
  // The four stages work in turn on the same solution, each starting from what the one before left
  // there.
  Require(engine.create_preprocess(*environment)->execute(*solution), "preprocessing");
  Require(engine.create_construction(*environment)->execute(*solution), "construction");
  Require(engine.create_improvement(*environment)->execute(*solution), "improvement");
  Require(engine.create_postprocess(*environment)->execute(*solution), "postprocessing");
  return solution->export_routes().routes;
}

bool SolveAndPrint(const char* path,
                   const std::function<std::vector<VRP::Route_export>(const Instance& instance)>& solve) {
  const Instance instance = ReadInstance(path);
  std::vector<VRP::Route_export> routes;
  // Reading the file is outside the measured time; building the matrix and the problem, which
  // SolveForLeastDistance does, is inside it.
  const double seconds = Seconds([&] { routes = solve(instance); });
  // Vehicles that got no stops are dropped, so the total printed below counts only routes in use.
  std::erase_if(routes, [](const VRP::Route_export& route) { return route.stops.empty(); });

  double distance = 0;
  // Starts at the number of orders and loses each route's share: 101 sites with routes of 60 and
  // 38 orders leave 100 - 98 = 2, and the result is false.
  size_t unassigned = instance.sites.size() - 1;
  for (const VRP::Route_export& route : routes) {
    PrintRoute(instance, route);
    distance += route.distance.value;
    unassigned -= route.order_count;
  }
  fmt::print(stderr, "distance {:.2f}, {} routes, {} unassigned, {:.2f} s\n", distance, routes.size(), unassigned,
             seconds);
  return unassigned == 0;
}

}  // namespace kovu::bench
