// Beasley's p-median instances against their proven optima: every vertex is a candidate and a demand point of weight
// 1, and the cost of a pair is its shortest path in the instance's graph.

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/basics/test_data.h"
#include "travexor/location_allocation/heuristics.h"
#include "travexor/location_allocation/model.h"

namespace kovu::location_allocation {
namespace {

struct Instance {
  int32_t vertices = 0;
  int32_t medians = 0;
  std::vector<std::vector<double>> distances;
};

/// First line `n m p`, then `m` lines `i j cost` of an undirected graph, where the last of two lines for one edge
/// counts; the distances are its shortest paths.
Instance ReadInstance(const std::filesystem::path& path) {
  std::ifstream in(path);
  Instance instance;
  int32_t edges = 0;
  in >> instance.vertices >> edges >> instance.medians;
  const double none = std::numeric_limits<double>::infinity();
  const int32_t n = instance.vertices;
  std::vector<std::vector<double>>& dist = instance.distances;
  dist.assign(n, std::vector<double>(n, none));
  std::map<std::pair<int32_t, int32_t>, double> last;
  for (int32_t e = 0; e < edges; ++e) {
    int32_t i = 0;
    int32_t j = 0;
    double cost = 0;
    in >> i >> j >> cost;
    last[{std::min(i, j) - 1, std::max(i, j) - 1}] = cost;
  }
  for (const auto& [edge, cost] : last) {
    dist[edge.first][edge.second] = cost;
    dist[edge.second][edge.first] = cost;
  }
  for (int32_t v = 0; v < n; ++v) dist[v][v] = 0;
  for (int32_t k = 0; k < n; ++k) {
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < n; ++j) dist[i][j] = std::min(dist[i][j], dist[i][k] + dist[k][j]);
    }
  }
  return instance;
}

std::map<std::string, double> BestKnown(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::map<std::string, double> best;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    const size_t comma = line.find(',');
    if (comma != std::string::npos) best[line.substr(0, comma)] = std::stod(line.substr(comma + 1));
  }
  return best;
}

class PMedianInstance : public testing::TestWithParam<const char*> {};

TEST_P(PMedianInstance, ReachesTheProvenOptimum) {
  SKIP_WITHOUT_TEST_DATA();
  const std::filesystem::path folder = test::TestData() / "pmed";
  const std::string name = GetParam();
  const Instance instance = ReadInstance(folder / (name + ".txt"));
  const double optimum = BestKnown(folder / "best-known.csv").at(name);
  Problem problem;
  problem.facilities_to_locate = instance.medians;
  problem.facilities.resize(instance.vertices);
  problem.demand_points.resize(instance.vertices);
  for (int32_t d = 0; d < instance.vertices; ++d) {
    std::vector<ReachedFacility>& row = problem.reached.emplace_back();
    for (int32_t f = 0; f < instance.vertices; ++f) row.push_back({f, instance.distances[f][d]});
  }
  Model model(problem);
  const Solution solution = SolveProblem(model, nullptr);
  ASSERT_EQ(static_cast<int32_t>(solution.allocation.facilities.size()), instance.medians);
  // The objective as the chosen medians give it, each vertex at its nearest one.
  double objective = 0.0;
  for (int32_t d = 0; d < instance.vertices; ++d) {
    double nearest = std::numeric_limits<double>::infinity();
    for (const int32_t f : solution.allocation.facilities) nearest = std::min(nearest, instance.distances[f][d]);
    objective += nearest;
  }
  EXPECT_DOUBLE_EQ(solution.allocation.objective, objective);
  EXPECT_EQ(objective, optimum);
}

INSTANTIATE_TEST_SUITE_P(Beasley, PMedianInstance,
                         testing::Values("pmed1", "pmed2", "pmed3", "pmed4", "pmed5", "pmed6", "pmed7", "pmed8",
                                         "pmed9", "pmed10"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace kovu::location_allocation
