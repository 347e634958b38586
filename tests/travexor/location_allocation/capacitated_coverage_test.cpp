// Capacitated coverage against an integer program solved by glpsol. The heuristic does not promise the optimum (it
// never shifts demand to make room for more, nor trades served demand for unserved demand of the same weight that lies
// nearer, as the two cases below the random ones show), so it must never claim more than the program finds, and stay
// within a quarter of its coverage.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <sstream>

#include <unistd.h>

#include "tests/support/basics/shell_word.h"
#include "travexor/location_allocation/allocation_output.h"
#include "travexor/location_allocation/capacitated_coverage_search.h"
#include "travexor/location_allocation/heuristics.h"
#include "travexor/location_allocation/model.h"

namespace kovu::location_allocation {
namespace {

struct Case {
  int32_t p;
  int32_t required;
  double cutoff;
  uint32_t seed;
};

/// Describes a case in a test's description; the bytes of the whole struct hold padding that was never written.
void PrintTo(const Case& test, std::ostream* out) {
  *out << test.p << " of them, " << test.required << " required, within " << test.cutoff << ", seed " << test.seed;
}

Problem RandomProblem(const Case& test) {
  std::mt19937 random(test.seed);
  std::uniform_real_distribution<double> coordinate(0.0, 100.0);
  Problem problem;
  problem.type = ProblemType::kMaximizeCapacitatedCoverage;
  problem.facilities_to_locate = test.p;
  // One cutoff for all, so that the search skips facilities that cover no demand point in common.
  problem.has_default_cutoff = true;
  std::vector<std::pair<double, double>> sites(12);
  for (auto& site : sites) site = {coordinate(random), coordinate(random)};
  for (int32_t f = 0; f < 12; ++f) {
    problem.facilities.push_back({.type = f < test.required ? FacilityType::kRequired : FacilityType::kCandidate,
                                  .capacity = static_cast<double>(10 + random() % 41)});
  }
  for (int32_t d = 0; d < 40; ++d) {
    const double x = coordinate(random);
    const double y = coordinate(random);
    problem.demand_points.push_back({.weight = static_cast<double>(1 + random() % 9), .cutoff = test.cutoff});
    std::vector<ReachedFacility> row;
    for (int32_t f = 0; f < 12; ++f) {
      if (random() % 8 != 0) row.push_back({f, std::round(std::hypot(sites[f].first - x, sites[f].second - y))});
    }
    problem.reached.push_back(row);
  }
  return problem;
}

/// The optimum of a program in CPLEX LP form.
double Glpsol(const std::string& program) {
  // Tests may run side by side.
  const std::filesystem::path folder = testing::TempDir();
  const std::string stem = "capacitated_" + std::to_string(::getpid());
  const std::filesystem::path lp = folder / (stem + ".lp");
  const std::filesystem::path report = folder / (stem + ".txt");
  std::ofstream(lp) << program;
  const std::string command = "glpsol --lp " + test::ShellWord(lp) + " -o " + test::ShellWord(report) + " > /dev/null";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("glpsol failed");
  std::ifstream file(report);
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  std::filesystem::remove(lp);
  std::filesystem::remove(report);
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(R"(Objective:\s+\w+ = (-?[0-9.e+]+))"))) {
    throw std::runtime_error("no objective in " + text);
  }
  return std::stod(match[1]);
}

/// Open y_f, allocate x_f_d; first most covered weight, then least weighted impedance at that coverage.
CoverageTotals Optimum(const Problem& problem) {
  std::ostringstream covered;
  std::ostringstream cost;
  std::ostringstream rules;
  std::ostringstream binaries;
  std::vector<std::ostringstream> per_demand(problem.demand_points.size());
  std::vector<std::ostringstream> per_facility(problem.facilities.size());
  for (int32_t d = 0; d < problem.DemandCount(); ++d) {
    const DemandPoint& demand = problem.demand_points[d];
    for (const ReachedFacility& pair : problem.reached[d]) {
      if (pair.impedance > demand.cutoff) continue;
      const std::string x = "x_" + std::to_string(pair.facility) + "_" + std::to_string(d);
      covered << " + " << demand.weight << " " << x;
      cost << " + " << demand.weight * pair.impedance << " " << x;
      per_demand[d] << " + " << x;
      per_facility[pair.facility] << " + " << demand.weight << " " << x;
      rules << " open_" << x << ": " << x << " - y_" << pair.facility << " <= 0\n";
      binaries << " " << x;
    }
  }
  for (int32_t d = 0; d < problem.DemandCount(); ++d) {
    if (!per_demand[d].str().empty()) rules << " once_" << d << ":" << per_demand[d].str() << " <= 1\n";
  }
  rules << " count:";
  for (int32_t f = 0; f < problem.FacilityCount(); ++f) {
    rules << " + y_" << f;
    binaries << " y_" << f;
  }
  rules << " = " << problem.facilities_to_locate << "\n";
  for (int32_t f = 0; f < problem.FacilityCount(); ++f) {
    const Facility& facility = problem.facilities[f];
    if (!per_facility[f].str().empty()) {
      rules << " room_" << f << ":" << per_facility[f].str() << " - " << facility.capacity << " y_" << f << " <= 0\n";
    }
    if (facility.type == FacilityType::kRequired) rules << " required_" << f << ": y_" << f << " = 1\n";
  }
  const std::string tail = "Binary\n" + binaries.str() + "\nEnd\n";
  CoverageTotals optimum;
  optimum.covered = Glpsol("Maximize\n obj:" + covered.str() + "\nSubject To\n" + rules.str() + tail);
  optimum.cost = Glpsol("Minimize\n obj:" + cost.str() + "\nSubject To\n" + rules.str() + " covered:" + covered.str() +
                        " >= " + std::to_string(optimum.covered) + "\n" + tail);
  return optimum;
}

class CapacitatedCoverage : public testing::TestWithParam<Case> {};

TEST_P(CapacitatedCoverage, NeverBeatsTheIntegerProgram) {
  const Problem problem = RandomProblem(GetParam());
  Model model(problem);
  const Solution solution = SolveProblem(model, nullptr);
  const CapacitatedCoverageResult& result = solution.capacitated;
  ASSERT_EQ(static_cast<int32_t>(result.facilities.size()), GetParam().p);
  for (int32_t f = 0; f < GetParam().required; ++f) EXPECT_TRUE(std::ranges::count(result.facilities, f));
  // The totals again from the allocations, within cutoffs and capacities.
  CoverageTotals totals;
  std::vector<double> load(problem.facilities.size());
  for (int32_t d = 0; d < problem.DemandCount(); ++d) {
    const CoverageAllocation& allocation = result.allocations[d];
    if (allocation.facility == -1) continue;
    EXPECT_TRUE(std::ranges::count(result.facilities, allocation.facility));
    const double impedance = problem.Impedance(allocation.facility, d);
    ASSERT_GE(impedance, 0);
    EXPECT_LE(impedance, problem.demand_points[d].cutoff);
    const double weight = problem.demand_points[d].weight;
    EXPECT_EQ(allocation.weighted_impedance, weight * impedance);
    load[allocation.facility] += weight;
    totals.covered += weight;
    totals.cost += weight * impedance;
  }
  for (size_t f = 0; f < load.size(); ++f) EXPECT_LE(load[f], problem.facilities[f].capacity);
  EXPECT_EQ(totals.covered, result.totals.covered);
  EXPECT_NEAR(totals.cost, result.totals.cost, 1e-9 * totals.cost);
  const AllocationOutput output = BuildAllocationOutput(model, solution);
  EXPECT_EQ(output.allocated_weight, totals.covered);
  EXPECT_NEAR(output.allocated_weighted_impedance, totals.cost, 1e-9 * totals.cost);
  EXPECT_EQ(output.unallocated_weight + totals.covered, [&] {
    double total = 0.0;
    for (const DemandPoint& demand : problem.demand_points) total += demand.weight;
    return total;
  }());
  const CoverageTotals optimum = Optimum(problem);
  EXPECT_LE(totals.covered, optimum.covered);
  if (totals.covered == optimum.covered) {
    EXPECT_GE(totals.cost, optimum.cost - 1e-6);
  }
  EXPECT_GE(totals.covered, 0.75 * optimum.covered);
  std::cout << "covered " << totals.covered << " of " << optimum.covered << ", weighted impedance " << totals.cost
            << " against " << optimum.cost << "\n";
}

// Why the search cannot promise the optimum: it never moves a demand point to make room for another. Two required
// facilities of one place each; d0 lies nearer A than B, d1 is covered by A alone. The greedy allocation gives d0 to A,
// and then d1 fits nowhere. With equal weights, swapping in, inserting and relocating do nothing; an exchange needs
// two allocated points; and no chain starts from d0, whose nearest facility already serves it. The optimum, d0 to B
// and d1 to A, covers both.
TEST(CapacitatedCoverageSearch, LeavesDemandThatOnlyAShiftOfAnotherWouldCover) {
  Problem problem;
  problem.type = ProblemType::kMaximizeCapacitatedCoverage;
  problem.facilities_to_locate = 2;
  for (int32_t f = 0; f < 2; ++f) problem.facilities.push_back({.type = FacilityType::kRequired, .capacity = 1});
  for (int32_t d = 0; d < 2; ++d) problem.demand_points.push_back({.weight = 1, .cutoff = 10});
  problem.reached = {{{0, 1.0}, {1, 2.0}}, {{0, 3.0}}};
  Model model(problem);
  const CapacitatedCoverageResult result = SolveProblem(model, nullptr).capacitated;
  EXPECT_EQ(result.totals.covered, 1);
  EXPECT_EQ(result.allocations[0].facility, 0);
  EXPECT_EQ(result.allocations[1].facility, -1);
  EXPECT_EQ(Optimum(problem).covered, 2);
}

// Why the most coverage does not come with the least weighted impedance: one facility with room for 12; b and z weigh
// 7 (impedance 10 and 5), a weighs 6 (impedance 1), x and y weigh 2 (impedance 2 and 3). The greedy allocation takes
// a, x and y (10). Inserting the unserved points by index puts b in the place of a, the first lighter point whose
// place makes room, which covers 11 at 80, and then z fits nowhere. Swapping a back in takes out the costliest points
// until the room left equals a's weight, which no sum of b, y and x does with the free 1, so it takes out all three and
// fills up by impedance to a, x and y again; z then costs more than all that it would take out, and the insertion
// puts b back. Exchanges, chains and relocations need a second facility. Serving z, x and y covers 11 at 45.
TEST(CapacitatedCoverageSearch, KeepsTheMostCoverageAtMoreThanTheLeastWeightedImpedance) {
  Problem problem;
  problem.type = ProblemType::kMaximizeCapacitatedCoverage;
  problem.facilities_to_locate = 1;
  problem.facilities.push_back({.type = FacilityType::kRequired, .capacity = 12});
  for (const double weight : {7, 7, 6, 2, 2}) problem.demand_points.push_back({.weight = weight, .cutoff = 20});
  problem.reached = {{{0, 10.0}}, {{0, 5.0}}, {{0, 1.0}}, {{0, 2.0}}, {{0, 3.0}}};
  Model model(problem);
  const CapacitatedCoverageResult result = SolveProblem(model, nullptr).capacitated;
  EXPECT_EQ(result.totals.covered, 11);
  EXPECT_EQ(result.totals.cost, 80);
  const int32_t facilities[] = {0, -1, -1, 0, 0};
  for (int32_t d = 0; d < 5; ++d) EXPECT_EQ(result.allocations[d].facility, facilities[d]) << d;
  const CoverageTotals optimum = Optimum(problem);
  EXPECT_EQ(optimum.covered, 11);
  EXPECT_NEAR(optimum.cost, 45, 1e-9);
}

TEST(CapacitatedSiteChoice, OpensTheSiteCoveringMostThenTheLargerThenTheCheaper) {
  struct Case {
    const char* what;
    std::vector<SiteOffer> offers;
    int32_t site;
  };
  const Case kCases[] = {
      {"nothing covered", {{0, 0, 9}, {0, 0, 3}}, -1},
      {"more coverage", {{4, 10, 9}, {5, 50, 3}}, 1},
      {"equal coverage, larger capacity though dearer", {{5, 10, 3}, {5, 50, 9}}, 1},
      {"equal coverage, smaller capacity though cheaper", {{5, 50, 9}, {5, 10, 3}}, 0},
      {"equal coverage and capacity, cheaper", {{5, 50, 9}, {5, 10, 9}}, 1},
      {"all equal, lower index", {{5, 10, 9}, {5, 10, 9}}, 0},
      {"coverage equal within the tolerance, larger capacity", {{5, 10, 3}, {5 + 0x1p-45, 50, 9}}, 1},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(BestSiteToOpen(c.offers), c.site) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CapacitatedCoverage,
                         testing::Values(Case{1, 0, 40.0, 1}, Case{3, 0, 30.0, 2}, Case{4, 1, 25.0, 3},
                                         Case{5, 0, 35.0, 4}, Case{2, 2, 50.0, 5}));

}  // namespace
}  // namespace kovu::location_allocation
