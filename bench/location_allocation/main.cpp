// Solves a p-median instance (first line "n m p", then m lines "i j cost" of an undirected graph, the last of a
// repeated edge counting) for least total distance with the GRASP search, every vertex a candidate and a demand point
// of weight 1. Prints the chosen vertices, numbered as in the file; the objective and the time go to standard error.

#include <fmt/core.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/com/error.h"
#include "travexor/location_allocation/grasp_search.h"
#include "travexor/location_allocation/model.h"

namespace kovu::bench {
namespace {

using namespace kovu::location_allocation;

// Turns a graph file into a full table of shortest distances and hands it to the GRASP search as a
// location problem. Reading fills the table, MedianProblem lists for each demand point the
// facilities that can reach it, and the search picks the medians from a model of that problem.
// Vertices count from 0 inside and from 1 in the file and the output. Malformed input is thrown as
// an exception, which main turns into a message and exit code 1.
struct Instance {
  int32_t vertex_count = 0;
  int32_t medians = 0;
  /// Row-major shortest-path distances.
  std::vector<double> distances;
};

Instance Read(const char* path) {
  std::ifstream file(path);
  Instance instance;
  int32_t edge_count = 0;
  if (!(file >> instance.vertex_count >> edge_count >> instance.medians) || instance.vertex_count < 1 ||
      instance.medians < 1 || instance.medians > instance.vertex_count) {
    throw std::runtime_error(fmt::format("{}: not a p-median instance", path));
  }
  const int32_t n = instance.vertex_count;
  std::map<std::pair<int32_t, int32_t>, double> edges;
  for (int32_t k = 0; k < edge_count; ++k) {
    int32_t i = 0;
    int32_t j = 0;
    double cost = 0;
    if (!(file >> i >> j >> cost) || i < 1 || j < 1 || i > n || j > n || cost < 0) {
      throw std::runtime_error(fmt::format("{}: edge {} cannot be read", path, k + 1));
    }
    // The smaller end comes first, so both directions of an edge share a key: "2 5 7" and a later
    // "5 2 9" both go to (1, 4), which ends up with 9. The references that minmax returns are
    // turned into a key within this expression, while the temporaries still exist.
    edges[std::minmax(i - 1, j - 1)] = cost;
  }
  constexpr double kUnreached = std::numeric_limits<double>::infinity();
  std::vector<double>& d = instance.distances;
  d.assign(size_t(n) * n, kUnreached);
  for (int32_t i = 0; i < n; ++i) d[size_t(i) * n + i] = 0;
  for (const auto& [ends, cost] : edges) {
    // An edge from a vertex to itself must not replace the zero on the diagonal.
    if (ends.first == ends.second) continue;
    d[size_t(ends.first) * n + ends.second] = cost;
    d[size_t(ends.second) * n + ends.first] = cost;
  }
  // Floyd-Warshall: after pass k a cell holds the shortest path whose inner vertices are numbered
  // up to k, so k must stay the outermost loop. With 0-1 costing 2, 1-2 costing 3 and 0-2 costing
  // 9, pass 1 lowers 0-2 to 5. The time grows with the cube of n.
  for (int32_t k = 0; k < n; ++k) {
    for (int32_t i = 0; i < n; ++i) {
      const double via = d[size_t(i) * n + k];
      // Saves work without changing the result, as infinity plus a distance is never shorter.
      if (via == kUnreached) continue;
      for (int32_t j = 0; j < n; ++j) {
        double& direct = d[size_t(i) * n + j];
        direct = std::min(direct, via + d[size_t(k) * n + j]);
      }
    }
  }
  return instance;
}

Problem MedianProblem(const Instance& instance) {
  const int32_t n = instance.vertex_count;
  Problem problem;
  problem.type = ProblemType::kMinimizeWeightedImpedance;
  problem.facilities_to_locate = instance.medians;
  problem.facilities.resize(n);
  problem.demand_points.resize(n);
  problem.reached.resize(n);
  for (int32_t d = 0; d < n; ++d) {
    for (int32_t f = 0; f < n; ++f) {
      const double distance = instance.distances[size_t(f) * n + d];
      // Unreachable pairs are left out instead of being listed with an infinite cost.
      if (distance != std::numeric_limits<double>::infinity()) problem.reached[d].push_back({f, distance});
    }
  }
  return problem;
}

int Run(const char* path) {
  const Instance instance = Read(path);
  // Reading the file and the shortest paths are done by now; building the problem and the model is
  // timed with the search.
  const auto start = std::chrono::steady_clock::now();
  const Problem problem = MedianProblem(instance);
  const Model model(problem);
  // One zero per candidate, so no facility is marked as required.
  const std::vector<uint8_t> required(problem.facilities.size());
  const int32_t n = problem.FacilityCount();
  const GraspRun run{.p = problem.facilities_to_locate,
                     .seed_base = static_cast<uint32_t>(n),
                     .iterations = DefaultIterationCount(problem.type, n, problem.DemandCount())};
  GraspSearch search(run, required, model, nullptr);
  HeuristicStatistics statistics;
  const Allocation allocation = search.Solve(statistics, Relinking::kTowardPool);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::vector<int32_t> medians = allocation.facilities;
  std::ranges::sort(medians);
  fmt::print("medians:");
  for (int32_t facility : medians) fmt::print(" {}", facility + 1);
  fmt::print("\n");
  fmt::print(stderr, "objective {} in {:.3f} s\n", allocation.objective, elapsed.count());
  return 0;
}

}  // namespace
}  // namespace kovu::bench

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: bench_location_allocation FILE\n");
    return 2;
  }
  try {
    return kovu::bench::Run(argv[1]);
  } catch (const std::exception& error) {
    fmt::print(stderr, "{}\n", error.what());
    return 1;
  }
}
