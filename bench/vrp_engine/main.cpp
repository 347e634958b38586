// Solves a Solomon or TSPLIB file for least distance with the engine library's engine "MediumDensity", for SECONDS.
// The routes go to standard output, one line each, as bench_vrp prints them; the totals go to standard error.
// TRAVEXOR_BENCH_THREADS sets the number of threads (8 unless given).

#include <fmt/core.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <memory_resource>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/report.h"
#include "bench/vrp/instance.h"
#include "travexor/vrp/engine/engine.h"

extern "C" VRP::Engine* create_engine(const char* name, size_t length, std::pmr::memory_resource* resource);

namespace kovu::bench {
namespace {

/// The engine needs time to cost something; this is too little to outweigh any distance.
constexpr double kCostPerUnitTime = 1e-6;
constexpr int kDefaultThreads = 8;

void Require(VRP::Status status, const char* what) {
  if (status != VRP::Status::kOk) {
    throw std::runtime_error(fmt::format("{} failed with status {}", what, static_cast<int>(status)));
  }
}

/// A site's node is its index.
class DistanceMatrix final : public VRP::Impedance_calc {
 public:
  explicit DistanceMatrix(const Instance& instance) : size_(instance.sites.size()) {
    for (const Instance::Site& from : instance.sites) {
      for (const Instance::Site& to : instance.sites) distances_.push_back(instance.Distance(from, to));
    }
  }

  bool is_plain() const override { return true; }
  bool is_same(const Impedance_calc& other) const override { return this == &other; }
  VRP::Impedance get_impedance(int32_t from, int32_t to) const override {
    const double distance = distances_[from * size_ + to];
    return {distance, distance};
  }

 private:
  size_t size_;
  std::vector<double> distances_;
};

/// The time limit and the threads, as a solver would hand them over.
class BenchSettings final : public VRP::Environment::Solver_overrides {
 public:
  BenchSettings(double seconds, int threads) : seconds_(seconds), threads_(threads) {}

  bool get_double(std::wstring_view name, double& value, double, double) override {
    if (name != L"VrpMdTimeLimit") return false;
    value = seconds_;
    return true;
  }
  bool get_string(std::wstring_view name, std::wstring& value) override {
    if (name != L"VrpMdParallel") return false;
    value = fmt::format(L"ThreadCount={}", threads_);
    return true;
  }

 private:
  double seconds_;
  int threads_;
};

template <class Record>
void Place(Record& record, int32_t node, const Instance::Site& site) {
  Require(record.set_location(node), "placing a site");
  Require(record.time_window.set(site.ready_time, site.due_time, site.due_time), "setting a time window");
  record.location = site.location;
}

void AddVehicle(VRP::Route& route, const Instance& instance, const VRP::Depot& depot) {
  const double start = std::max(0.0, depot.time_window.earliest);
  Require(route.SetStartDepot(depot, 0), "setting the start depot");
  Require(route.SetEndDepot(depot, 0), "setting the end depot");
  Require(route.SetWorkday({.earliest_start = start, .latest_start = start}), "setting the workday");
  Require(route.SetCostParams({.cost_per_unit_time = kCostPerUnitTime,
                               .cost_per_unit_overtime = kCostPerUnitTime,
                               .cost_per_unit_distance = 1}),
          "setting the costs");
  Require(route.set_max_num_orders(static_cast<int32_t>(instance.sites.size()) - 1), "setting the order count");
  route.set_capacity({instance.capacity});
}

void FillProblem(VRP::Problem& problem, const Instance& instance, const DistanceMatrix& matrix) {
  const int32_t largest_node = static_cast<int32_t>(instance.sites.size()) - 1;
  VRP::Depot& depot = *problem.add_depot(0);
  Place(depot, 0, instance.sites[0]);
  for (int32_t node = 1; node <= largest_node; ++node) {
    VRP::Order& order = *problem.add_order(node);
    Place(order, node, instance.sites[node]);
    Require(order.SetSvcTime(instance.sites[node].service_time), "setting a service time");
    order.set_dropoff_qty({instance.sites[node].demand});
  }
  for (int32_t id = 0; id < instance.vehicle_count; ++id) AddVehicle(*problem.add_route(id, matrix), instance, depot);
  Require(problem.set_impedance_calc_config({.largest_node = largest_node, .has_distance = true}), "setting units");
  Require(problem.set_penalty_cost_params(problem.average_penalty_costs()), "setting the penalties");
  problem.FinalizeProblem();
}

std::vector<VRP::Route_export> Solve(const Instance& instance, double seconds, int threads) {
  std::pmr::unsynchronized_pool_resource memory;
  const DistanceMatrix matrix(instance);
  VRP::Problem problem(&memory, true, instance.format == Instance::Format::kSolomon ? 1 : 0);
  FillProblem(problem, instance, matrix);

  constexpr std::string_view kEngine = "MediumDensity";
  const std::unique_ptr<VRP::Engine> engine(create_engine(kEngine.data(), kEngine.size(), &memory));
  if (!engine) throw std::runtime_error("the engine library has no engine MediumDensity");
  const auto [environment, status] = engine->create_environment(problem, nullptr);
  Require(status, "creating the environment");
  BenchSettings settings(seconds, threads);
  Require(environment->initialize(settings).status, "initialization");
  const auto solution = engine->create_solution(*environment);
  Require(engine->create_preprocess(*environment)->execute(*solution), "preprocessing");
  Require(engine->create_construction(*environment)->execute(*solution), "construction");
  Require(engine->create_improvement(*environment)->execute(*solution), "improvement");
  Require(engine->create_postprocess(*environment)->execute(*solution), "postprocessing");
  return solution->export_routes().routes;
}

void PrintRoute(const Instance& instance, const VRP::Route_export& route) {
  fmt::print("route:");
  if (instance.format == Instance::Format::kTsplib) fmt::print(" {}", instance.sites[0].number);
  for (const VRP::Stop_export& stop : route.stops) {
    if (stop.kind == VRP::Stop_kind::kOrder) fmt::print(" {}", instance.sites[stop.node].number);
  }
  fmt::print("\n");
}

int Threads() {
  const char* text = std::getenv("TRAVEXOR_BENCH_THREADS");
  return text ? std::clamp(std::atoi(text), 1, 64) : kDefaultThreads;
}

/// False if some order was left unassigned.
bool Run(const char* path, double limit) {
  const Instance instance = ReadInstance(path);
  std::vector<VRP::Route_export> routes;
  const double seconds = Seconds([&] { routes = Solve(instance, limit, Threads()); });
  std::erase_if(routes, [](const VRP::Route_export& route) { return route.stops.empty(); });

  double distance = 0;
  size_t unassigned = instance.sites.size() - 1;
  for (const VRP::Route_export& route : routes) {
    PrintRoute(instance, route);
    distance += route.distance;
    unassigned -= route.order_count;
  }
  fmt::print(stderr, "distance {:.2f}, {} routes, {} unassigned, {:.2f} s\n", distance, routes.size(), unassigned,
             seconds);
  return unassigned == 0;
}

}  // namespace
}  // namespace kovu::bench

int main(int argc, char** argv) {
  const double seconds = argc == 3 ? std::atof(argv[2]) : 0;
  if (argc != 3 || !(seconds > 0)) {
    fmt::print(stderr, "usage: bench_vrp_engine FILE SECONDS\n");
    return 2;
  }
  try {
    return kovu::bench::Run(argv[1], seconds) ? 0 : 1;
  } catch (const std::exception& error) {
    fmt::print(stderr, "{}: {}\n", argv[1], error.what());
    return 1;
  }
}
