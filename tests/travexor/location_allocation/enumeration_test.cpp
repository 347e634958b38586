// Every problem type on a small random problem against the best of all facility subsets, evaluated here from the
// problem's own definitions.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/com/error.h"
#include "platform/com/hresult.h"
#include "platform/framework/track_cancel.h"
#include "travexor/location_allocation/allocation_output.h"
#include "travexor/location_allocation/heuristics.h"
#include "travexor/location_allocation/model.h"
#include "travexor/location_allocation/swap_local_search.h"

namespace kovu::location_allocation {
namespace {

// Builds small seeded problems, solves them with the library and compares the answers with brute
// force over the 4096 subsets of twelve facilities. RandomProblem turns an Options into a Problem;
// PairCost, Evaluate and BestOfAll score subsets for the impedance, coverage and attendance types,
// CapturedWeight and MostCaptured for market share. Sets travel between solver and checks as bit
// masks, with bit f standing for facility f. The solver tests build a Model from the Problem, run
// SolveProblem on it and then score the result, with Evaluate taking the penalty factor from that
// same model. Further cases cover ties, swaps, cancellation and refusals.
constexpr int32_t kFacilities = 12;
constexpr int32_t kDemandPoints = 40;

// One test case. The defaults let a case name just what it varies, and designated initializers
// must follow the order of the fields, so moving a field breaks the lists below.
struct Options {
  ProblemType type = ProblemType::kMinimizeWeightedImpedance;
  int32_t p = 3;
  double cutoff = kNoCutoff;
  Transformation transformation = Transformation::kLinear;
  // The exponent of the power transformation or the rate of the exponential one; the linear
  // formulas ignore it.
  double parameter = 1.0;
  // Required facilities sit at indices 0, 5 and 10, so with twelve facilities this can be at most
  // 3.
  int32_t required = 0;
  // Puts the first twelve demand points into four groups of three and leaves the rest ungrouped.
  bool groups = false;
  // Competitors sit at indices 1, 6 and 11, beside the required ones and never on them; at most 3
  // fit.
  int32_t competitors = 0;
  // A percentage of the total demand weight, not a fraction.
  double target = 10.0;
  uint32_t seed = 7;
};

/// Describes a case in a test's description; the bytes of the whole struct hold padding that was never written.
void PrintTo(const Options& options, std::ostream* out) {
  *out << "type " << static_cast<int>(options.type) << ", p " << options.p << ", cutoff " << options.cutoff
       << ", transformation " << static_cast<int>(options.transformation) << " " << options.parameter << ", required "
       << options.required << (options.groups ? ", groups" : "") << ", competitors " << options.competitors
       << ", target " << options.target << ", seed " << options.seed;
}

/// Points in a 100 x 100 square; a facility has no path to about one demand point in eight.
Problem RandomProblem(const Options& options) {
  // One engine feeds all the draws, so the seed fixes the whole problem. An added, dropped or
  // reordered draw changes everything generated after it. The standard fixes the engine's numbers
  // but not those of the distributions, so another standard library may give other problems from
  // the same seed.
  std::mt19937 random(options.seed);
  std::uniform_real_distribution<double> coordinate(0.0, 100.0);
  std::uniform_int_distribution<int> weight(1, 9);
  Problem problem;
  problem.type = options.type;
  problem.facilities_to_locate = options.p;
  std::vector<std::pair<double, double>> sites(kFacilities);
  for (auto& site : sites) site = {coordinate(random), coordinate(random)};
  problem.facilities.resize(kFacilities);
  // A stride of 5 spreads the facilities out: two required ones are 0 and 5, and two competitors
  // are 1 and 6.
  for (int32_t f = 0; f < options.required; ++f) problem.facilities[f * 5].type = FacilityType::kRequired;
  for (int32_t f = 0; f < options.competitors; ++f) problem.facilities[f * 5 + 1].type = FacilityType::kCompetitor;
  // Weights of 1 to 4, drawn for all problem types, so that the draws that follow do not depend on
  // the type.
  for (Facility& facility : problem.facilities) facility.weight = 1.0 + static_cast<double>(random() % 4);
  problem.target_market_share = options.target;
  for (int32_t d = 0; d < kDemandPoints; ++d) {
    // Separate statements fix which draw becomes x and which y; as arguments of one call their
    // order would be unspecified.
    const double x = coordinate(random);
    const double y = coordinate(random);
    DemandPoint demand{.weight = static_cast<double>(weight(random)),
                       .cutoff = options.cutoff,
                       .transformation = options.transformation,
                       .parameter = options.parameter,
                       .group = options.groups && d < 12 ? d / 3 : -1};
    problem.demand_points.push_back(demand);
    std::vector<ReachedFacility> row;
    for (int32_t f = 0; f < kFacilities; ++f) {
      // A skipped pair is simply absent from the row. The row stays in ascending facility order
      // because f only rises.
      if (random() % 8 == 0) continue;
      // Whole numbers, so that equal sums are equal exactly.
      row.push_back({f, std::round(std::hypot(sites[f].first - x, sites[f].second - y))});
    }
    // Rows are parallel to demand_points: entry d lists the facilities with a path to demand point
    // d.
    problem.reached.push_back(row);
  }
  return problem;
}

/// The cost of a demand point at a facility, from the definitions of the problem types; nothing when the facility
/// does not serve it.
std::optional<double> PairCost(const Problem& problem, int32_t f, int32_t d) {
  const DemandPoint& demand = problem.demand_points[d];
  const double impedance = problem.Impedance(f, d);
  // A negative impedance stands for a pair without a path. The cutoff itself is still within
  // reach, so a pair at exactly the cutoff gets a cost.
  if (impedance < 0 || impedance > demand.cutoff) return std::nullopt;
  const double p = demand.parameter;
  const double w = demand.weight;
  // Attendance is maximized but the search minimizes, so attracted weight is a negative cost. With
  // a linear decay, cutoff 60, impedance 30 and weight 4, half the weight comes and the cost is
  // -2.
  if (problem.type == ProblemType::kMaximizeAttendance) {
    switch (demand.transformation) {
      case Transformation::kLinear:
        return -(1.0 - impedance / demand.cutoff) * w;
      case Transformation::kPower:
        // Up to an impedance of 1 the full weight attends. Without that cap the negative power
        // would exceed 1 for short distances and be infinite at 0.
        return impedance > 1.0 ? -std::pow(impedance, -p) * w : -w;
      case Transformation::kExponential:
        return -std::exp(-p * impedance) * w;
    }
  }
  // The other types pay the transformed impedance times the weight, coverage included, so among
  // covering facilities the nearer one is cheaper.
  switch (demand.transformation) {
    case Transformation::kLinear:
      return impedance * w;
    case Transformation::kPower:
      return std::pow(impedance, p) * w;
    case Transformation::kExponential:
      return std::exp(impedance * p) * w;
  }
  return std::nullopt;
}

// Attendance loses nothing by unserved demand, because a served point has a cost of 0 or below.
// Elsewhere the penalty scales with the weight, so leaving a heavy point out costs more than
// leaving a light one.
double Unserved(const Problem& problem, const Model& model, int32_t d) {
  return problem.type == ProblemType::kMaximizeAttendance ? 0.0
                                                          : problem.demand_points[d].weight * model.penalty_factor;
}

/// The objective of a set of facilities: each demand point (or group) at its cheapest chosen facility.
double Evaluate(const Problem& problem, const Model& model, uint32_t chosen) {
  double total = 0.0;
  // Members are gathered first and costed afterwards, since a group's cost is known only once all
  // its members are.
  std::vector<std::vector<int32_t>> groups(problem.GroupCount());
  for (int32_t d = 0; d < problem.DemandCount(); ++d) {
    if (problem.demand_points[d].group >= 0) {
      groups[problem.demand_points[d].group].push_back(d);
      continue;
    }
    // Starting from the unserved cost means a set that reaches nothing still gets a finite value,
    // and a facility counts only when it is cheaper than that.
    double best = Unserved(problem, model, d);
    for (int32_t f = 0; f < kFacilities; ++f) {
      const std::optional<double> cost = PairCost(problem, f, d);
      // The shift binds tighter than the mask, so this tests bit f: for chosen 0b101, facilities 0
      // and 2 pass and 1 does not.
      if ((chosen >> f & 1) && cost) best = std::min(best, *cost);
    }
    total += best;
  }
  for (const std::vector<int32_t>& members : groups) {
    // A group goes whole to one facility that serves every member.
    std::optional<double> best;
    // Looks at all facilities, chosen or not. It separates a group that this set fails to serve,
    // which pays a penalty, from one that no set could serve.
    bool any_feasible = false;
    for (int32_t f = 0; f < kFacilities; ++f) {
      double sum = 0.0;
      bool feasible = true;
      for (int32_t m : members) {
        const std::optional<double> cost = PairCost(problem, f, m);
        // One unserved member rules the facility out for the whole group, whatever the partial sum
        // of the others is.
        feasible = feasible && cost.has_value();
        if (cost) sum += *cost;
      }
      any_feasible = any_feasible || feasible;
      if (feasible && (chosen >> f & 1) && (!best || sum < *best)) best = sum;
    }
    // A group that no single facility can serve adds nothing, unlike an ungrouped point out of
    // reach, which pays its penalty under every set.
    if (!any_feasible) continue;
    double unserved = 0.0;
    for (int32_t m : members) unserved += Unserved(problem, model, m);
    // A served group is charged its real sum even if the penalty were lower; the penalty applies
    // only when no chosen facility serves all members.
    total += best.value_or(unserved);
  }
  return total;
}

// Duplicates collapse into one bit, so comparing the bit count with the expected number also shows
// whether the list holds distinct facilities.
uint32_t Mask(const std::vector<int32_t>& facilities) {
  uint32_t mask = 0;
  for (int32_t f : facilities) mask |= 1u << f;
  return mask;
}

// The bits that every admissible subset must contain; 0 when nothing is required, which makes the
// subset checks pass for all masks.
uint32_t RequiredMask(const Problem& problem) {
  uint32_t mask = 0;
  for (int32_t f = 0; f < kFacilities; ++f) {
    if (problem.facilities[f].type == FacilityType::kRequired) mask |= 1u << f;
  }
  return mask;
}

// Walks all 4096 masks and scores those with exactly p bits that include the required ones, such
// as 220 subsets for p 3 with none required. The result is infinite when more facilities are
// required than p allows. The work doubles with each added facility.
double BestOfAll(const Problem& problem, const Model& model, int32_t p) {
  double best = INFINITY;
  for (uint32_t chosen = 0; chosen < 1u << kFacilities; ++chosen) {
    if (std::popcount(chosen) != p || (chosen & RequiredMask(problem)) != RequiredMask(problem)) continue;
    best = std::min(best, Evaluate(problem, model, chosen));
  }
  return best;
}

// The tolerance is relative for large values and absolute below 1: an expected 5000 allows 5e-6,
// an expected 0 allows 1e-9. Different orders of summation therefore do not matter.
void ExpectSame(double actual, double expected) {
  EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::abs(expected)));
}

// Holds no state; it only carries the Options of the current case to the test body.
class EveryProblemType : public testing::TestWithParam<Options> {};

// Checks one solution in four ways: against the definitions, against the optimum, against the
// nearest pairs of the allocation and against the output rows. The four sums must agree, so a
// disagreement shows which stage lost or added cost.
TEST_P(EveryProblemType, FindsTheBestOfAllSubsets) {
  const Options& options = GetParam();
  const Problem problem = RandomProblem(options);
  Model model(problem);
  const Solution solution = SolveProblem(model, nullptr);
  const std::vector<int32_t>& chosen = solution.allocation.facilities;
  ASSERT_EQ(static_cast<int32_t>(chosen.size()), options.p);
  // Required facilities count towards p, so they are looked for inside the chosen set and not
  // beside it.
  EXPECT_EQ(Mask(chosen) & RequiredMask(problem), RequiredMask(problem));
  const double objective = Evaluate(problem, model, Mask(chosen));
  ExpectSame(solution.allocation.objective, objective);
  // Compares objectives and not the sets themselves, because several subsets may tie for the best.
  ExpectSame(objective, BestOfAll(problem, model, options.p));
  // The objective is also what the allocation says; a single facility leaves the demand it cannot serve at (-1, 0).
  double allocated = 0.0;
  for (int32_t d = 0; d < problem.DemandCount(); ++d) {
    const NearestPair& pair = solution.allocation.first[d];
    // With more than one facility the pair of an unserved point already carries its penalty, so
    // adding Unserved there would count it twice.
    allocated += pair.facility == -1 && options.p == 1 ? Unserved(problem, model, d) : pair.cost;
  }
  ExpectSame(allocated, solution.allocation.objective);
  // And what the output rows say: attendance is the weight attracted; the other types the weight of each line at its
  // transformed impedance, plus the cost of what no line serves.
  const AllocationOutput output = BuildAllocationOutput(model, solution);
  double from_rows = 0.0;
  for (const AllocationLine& line : output.lines) {
    const double transformed =
        options.transformation == Transformation::kPower         ? std::pow(line.impedance, options.parameter)
        : options.transformation == Transformation::kExponential ? std::exp(line.impedance * options.parameter)
                                                                 : line.impedance;
    // For attendance a line's weight is already reduced by the decay, so it is negated and not
    // multiplied by the impedance again.
    from_rows += options.type == ProblemType::kMaximizeAttendance ? -line.weight : line.weight * transformed;
    EXPECT_EQ(line.weighted_impedance, line.weight * line.impedance);
  }
  for (int32_t d = 0; d < problem.DemandCount(); ++d) {
    // Demand without a line would vanish from the sum; its row default supplies the cost of
    // staying unserved.
    if (!output.demand_points[d].allocated) from_rows += model.cost.RowDefault(d);
  }
  ExpectSame(from_rows, solution.allocation.objective);
  for (const AllocationLine& line : output.lines) {
    // The line, the demand row and the facility row describe the same assignment and must agree. A
    // facility with a line can only be chosen or required, and the required ones keep that type in
    // the output.
    EXPECT_EQ(output.demand_points[line.demand].facility, line.facility);
    EXPECT_EQ(output.facilities[line.facility].type,
              RequiredMask(problem) >> line.facility & 1 ? FacilityType::kRequired : FacilityType::kChosen);
  }
}

// Covers p of 1 for the branch above that handles it, each transformation, groups with and without
// a cutoff, and required facilities. The exponential attendance case can go without a cutoff
// because its formula, unlike the linear one, does not divide by it. Market share is scored by
// capture and has its own tests below.
INSTANTIATE_TEST_SUITE_P(
    Matrix, EveryProblemType,
    testing::Values(Options{.p = 1}, Options{.p = 3}, Options{.p = 5, .seed = 11}, Options{.p = 4, .required = 2},
                    Options{.p = 3, .transformation = Transformation::kPower, .parameter = 2.0},
                    Options{.p = 3, .transformation = Transformation::kExponential, .parameter = 0.02},
                    Options{.p = 3, .groups = true}, Options{.p = 4, .cutoff = 30.0, .groups = true, .seed = 3},
                    Options{.type = ProblemType::kMaximizeCoverage, .p = 3, .cutoff = 25.0},
                    Options{.type = ProblemType::kMaximizeCoverage, .p = 2, .cutoff = 40.0, .required = 1},
                    Options{.type = ProblemType::kMaximizeAttendance, .p = 3, .cutoff = 60.0},
                    Options{.type = ProblemType::kMaximizeAttendance,
                            .p = 4,
                            .cutoff = 60.0,
                            .transformation = Transformation::kPower,
                            .parameter = 0.5},
                    Options{.type = ProblemType::kMaximizeAttendance,
                            .p = 3,
                            .transformation = Transformation::kExponential,
                            .parameter = 0.05,
                            .groups = true}));

TEST(MaximizeCoverageMinimizeFacilities, UsesTheFewestFacilitiesThatCoverAllCoverable) {
  for (double cutoff : {20.0, 35.0}) {
    // The count in the problem stays at its default of 3, but the expected number comes from
    // enumeration and not from it.
    const Problem problem = RandomProblem({.type = ProblemType::kMaximizeCoverageMinimizeFacilities, .cutoff = cutoff});
    Model model(problem);
    const Solution solution = SolveProblem(model, nullptr);
    // Coverable demand points, and the fewest facilities that cover them.
    auto covered_by = [&](uint32_t chosen, int32_t d) {
      for (int32_t f = 0; f < kFacilities; ++f) {
        if ((chosen >> f & 1) && PairCost(problem, f, d)) return true;
      }
      return false;
    };
    auto covers_all = [&](uint32_t chosen) {
      for (int32_t d = 0; d < problem.DemandCount(); ++d) {
        // The mask with all twelve bits tells whether anything covers the point. Points that
        // nothing covers are excused, as otherwise no subset would pass.
        if (covered_by((1u << kFacilities) - 1, d) && !covered_by(chosen, d)) return false;
      }
      return true;
    };
    // A true upper bound, since the full set covers whatever can be covered.
    int32_t fewest = kFacilities;
    for (uint32_t chosen = 0; chosen < 1u << kFacilities; ++chosen) {
      if (covers_all(chosen)) fewest = std::min(fewest, std::popcount(chosen));
    }
    const uint32_t mask = Mask(solution.allocation.facilities);
    EXPECT_EQ(std::popcount(mask), fewest) << cutoff;
    EXPECT_TRUE(covers_all(mask)) << cutoff;
    // The library's own test of coverage must reach the same verdict from the nearest pairs.
    EXPECT_TRUE(AllDemandsCovered(model, solution.allocation.first));
  }
}

TEST(MaximizeCoverageMinimizeFacilities, OneFacilityCoversAllBesideDemandThatNoneCovers) {
  // Facility 1 covers the first three demand points, and nothing covers the rest: the fourth lies beyond every cutoff,
  // and the fourth and fifth in one group have no facility that serves both.
  for (const bool group : {false, true}) {
    Problem problem;
    problem.type = ProblemType::kMaximizeCoverageMinimizeFacilities;
    problem.facilities.resize(3);
    for (int32_t d = 0; d < 5; ++d) problem.demand_points.push_back({.weight = 1.0, .cutoff = 10.0});
    // Each row lists a demand point's facilities with their impedances, against a cutoff of 10.
    // The second point is reached by facility 1 alone, which makes that facility necessary. With
    // the group set, facility 0 covers the fourth point and facility 2 the fifth, yet neither
    // covers both, so opening them gains nothing.
    problem.reached = {{{0, 4.0}, {1, 5.0}},
                       {{1, 6.0}},
                       {{1, 7.0}, {2, 3.0}},
                       {{0, group ? 2.0 : 50.0}, {1, 50.0}},
                       {{2, group ? 2.0 : 50.0}}};
    if (group) problem.demand_points[3].group = problem.demand_points[4].group = 0;
    Model model(problem);
    const Solution solution = SolveProblem(model, nullptr);
    // Demand that cannot be covered must neither add a facility nor make the result count as
    // uncovered.
    EXPECT_EQ(solution.allocation.facilities, std::vector<int32_t>{1}) << group;
    EXPECT_TRUE(AllDemandsCovered(model, solution.allocation.first)) << group;
  }
}

TEST(AllocateDemand, OfEqualCostsTheFacilityConsideredLaterIsTheNearest) {
  // Few stored costs are walked in facility order, many through the open facilities in their order.
  SparseRowMatrix cost;
  // A facility missing from a row costs 100, so facility 3 is far from demand 0 and 2 although it
  // is open.
  cost.ReplaceMatrixDefault(100);
  cost.SetRow(0, std::vector<SparseRowMatrix::Cell>{{0, 5}, {1, 5}});
  cost.SetRow(1, std::vector<SparseRowMatrix::Cell>{{0, 5}, {1, 6}, {2, 5}, {3, 6}});
  cost.SetRow(2, std::vector<SparseRowMatrix::Cell>{{0, 5}, {1, 7}, {2, 7}});
  const std::vector<DemandCostRow> rows{{cost, 0}, {cost, 1}, {cost, 2}};
  std::vector<NearestPair> first, second;
  AllocateDemand(rows, std::vector<int32_t>{3, 2, 1, 0}, 4, first, second);
  // In facility order, 0 comes first with 5 and 1 then ties with 5 and takes its place, pushing 0
  // to second. Walking the open list instead would end with 0 in front.
  EXPECT_EQ(first[0], (NearestPair{1, 5}));
  EXPECT_EQ(second[0], (NearestPair{0, 5}));
  EXPECT_EQ(first[2], (NearestPair{0, 5}));
  // The tie rule holds for second place too: 1 takes it with 7, then 2 with an equal 7 replaces
  // it.
  EXPECT_EQ(second[2], (NearestPair{2, 7}));
  // With two open facilities and four stored costs the open list sets the order: 2 comes first,
  // then 0 ties at 5 and becomes the nearest.
  AllocateDemand(rows, std::vector<int32_t>{2, 0}, 4, first, second);
  EXPECT_EQ(first[1], (NearestPair{0, 5}));
  EXPECT_EQ(second[1], (NearestPair{2, 5}));
}

TEST(SwapLocalSearch, StopsWhereNoSwapImprovesAndKeepsWhatAFreshLoadComputes) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    for (int32_t p = 2; p <= 6; ++p) {
      // Odd seeds use a cutoff of 30 and even seeds none, so the swaps are tried both with and
      // without demand that goes unserved.
      const Problem problem = RandomProblem({.p = p, .cutoff = seed % 2 ? 30.0 : kNoCutoff, .seed = seed});
      const std::string where = "seed " + std::to_string(seed) + ", p " + std::to_string(p);
      Model model(problem);
      std::vector<DemandCostRow> rows;
      for (int32_t d = 0; d < problem.DemandCount(); ++d) rows.emplace_back(model.cost, d);
      // All zero, so no facility is held in place and the exhaustive swap check below may try them
      // all.
      const std::vector<uint8_t> required(kFacilities);
      const SearchInput input{kFacilities, required, rows, model.reach};
      // From the first p facilities to a local optimum.
      std::vector<int32_t> solution(p);
      std::iota(solution.begin(), solution.end(), 0);
      SwapLocalSearch search(input, nullptr, nullptr);
      // Improve continues from the loaded state and rewrites the same vector, so the mask is taken
      // after it returns.
      search.LoadSolution(solution);
      const double objective = search.Improve(solution);
      const uint32_t mask = Mask(solution);
      // Stops here if a swap duplicated or lost a facility, as the comparisons below assume p
      // distinct ones.
      ASSERT_EQ(std::popcount(mask), p) << where;
      ExpectSame(objective, Evaluate(problem, model, mask));
      for (int32_t out = 0; out < kFacilities; ++out) {
        for (int32_t in = 0; in < kFacilities; ++in) {
          if (!(mask >> out & 1) || (mask >> in & 1)) continue;
          // Clears one bit and sets another: from 0b0111, swapping 0 for 3 gives 0b1110. This
          // shows a local optimum for single swaps, not the best of all subsets.
          EXPECT_GE(Evaluate(problem, model, (mask & ~(1u << out)) | 1u << in), objective - 1e-9)
              << where << ": swap " << out << " for " << in;
        }
      }
      // What the swaps kept up to date is what a search that loads the end result computes from nothing. Of equal
      // costs either facility may come first; the costs are whole numbers, and only sums of penalties round.
      SwapLocalSearch fresh(input, nullptr, nullptr);
      fresh.LoadSolution(solution);
      for (int32_t d = 0; d < problem.DemandCount(); ++d) {
        EXPECT_EQ(search.First()[d].cost, fresh.First()[d].cost) << where << ": demand point " << d;
        EXPECT_EQ(search.Second()[d].cost, fresh.Second()[d].cost) << where << ": demand point " << d;
      }
      for (int32_t f = 0; f < kFacilities; ++f) {
        // A half tolerates the rounding of large penalty sums, while a mistake in a whole-number
        // cost would shift the value by at least 1.
        EXPECT_NEAR(search.Loss(f), fresh.Loss(f), 0.5) << where << ": facility " << f;
        EXPECT_NEAR(search.Gain(f), fresh.Gain(f), 0.5) << where << ": facility " << f;
      }
    }
  }
}

// Each run gets its own model, so nothing the first leaves behind can influence the second. The
// objectives are compared exactly, without the tolerance used elsewhere, since repeated work
// should round alike.
TEST(SolveProblem, GivesTheSameAnswerTwice) {
  const Problem problem = RandomProblem({.p = 4, .seed = 5});
  Model first_model(problem);
  Model second_model(problem);
  const Solution first = SolveProblem(first_model, nullptr);
  const Solution second = SolveProblem(second_model, nullptr);
  EXPECT_EQ(first.allocation.facilities, second.allocation.facilities);
  EXPECT_EQ(first.allocation.objective, second.allocation.objective);
  EXPECT_EQ(first.allocation.first, second.allocation.first);
}

TEST(SolveProblem, StopsWhenCancelled) {
  for (ProblemType type : {ProblemType::kMinimizeWeightedImpedance, ProblemType::kMaximizeCoverageMinimizeFacilities,
                           ProblemType::kMaximizeMarketShare, ProblemType::kTargetMarketShare,
                           ProblemType::kMaximizeCapacitatedCoverage}) {
    Problem problem = RandomProblem({.type = type, .p = 4, .cutoff = 30.0, .competitors = 1});
    // Set for all the types so that the one with capacities has limits to work with.
    for (Facility& facility : problem.facilities) facility.capacity = 20.0;
    Model model(problem);
    auto track_cancel = Make<TrackCancel>();
    // Cancelled before the solve begins, so the outcome does not depend on timing. Returning
    // normally counts as a failure; the abort has to arrive as an exception.
    track_cancel->Cancel();
    try {
      SolveProblem(model, track_cancel.get());
      ADD_FAILURE() << "no abort for type " << static_cast<int>(type);
    } catch (const HrException& error) {
      EXPECT_EQ(error.Code(), E_ABORT);
    }
  }
}

TEST(SolveProblem, AttendanceOfDemandOnlyAtItsCutoffAllocatesNothingForAnyCount) {
  // Every demand point lies exactly at its cutoff: it is within reach, but a linear decay leaves it no attendance, so
  // whichever facilities are chosen none is allocated, as when it lies just beyond.
  for (const int32_t p : {1, 2}) {
    Problem problem;
    problem.type = ProblemType::kMaximizeAttendance;
    problem.facilities_to_locate = p;
    problem.facilities.resize(3);
    problem.demand_points = {{.weight = 1.0, .cutoff = 1.0}, {.weight = 2.0, .cutoff = 3.1}};
    // The decay is 1 - 1/1 for the first point and 1 - 3.1/3.1 for the second, both 0.
    problem.reached = {{{0, 1.0}, {1, 1.0}}, {{2, 3.1}}};
    Model model(problem);
    // Makes sure the case is about zero attendance and not about demand out of reach.
    ASSERT_TRUE(model.any_within_cutoff);
    const Solution solution = SolveProblem(model, nullptr);
    // The requested number is still located even though none of the facilities attracts anything.
    EXPECT_EQ(solution.allocation.facilities.size(), static_cast<size_t>(p));
    const AllocationOutput output = BuildAllocationOutput(model, solution);
    EXPECT_TRUE(output.lines.empty()) << p;
    EXPECT_EQ(output.allocated_weight, 0.0) << p;
  }
}

// Two facilities are required where one is to be located, so no admissible set exists. The solver
// must report an invalid argument and not return a set that breaks one of the two conditions.
TEST(SolveProblem, RefusesMoreRequiredFacilitiesThanItLocates) {
  for (ProblemType type : {ProblemType::kMinimizeWeightedImpedance, ProblemType::kMaximizeMarketShare,
                           ProblemType::kMaximizeCapacitatedCoverage}) {
    const Problem problem = RandomProblem({.type = type, .p = 1, .cutoff = 30.0, .required = 2});
    Model model(problem);
    try {
      SolveProblem(model, nullptr);
      ADD_FAILURE() << "solved type " << static_cast<int>(type);
    } catch (const HrException& error) {
      EXPECT_EQ(error.Code(), E_INVALIDARG);
    }
  }
}

/// The weight that a set of facilities captures against every competitor, by the gravity model.
double CapturedWeight(const Problem& problem, uint32_t chosen) {
  // Demand is split by attraction, not given to one facility. With own attraction 0.2, competing
  // attraction 0.1 and a weight of 9, the set captures 0.2 / 0.3 * 9 = 6.
  double captured = 0.0;
  for (int32_t d = 0; d < problem.DemandCount(); ++d) {
    const DemandPoint& demand = problem.demand_points[d];
    double own = 0.0;
    double competing = 0.0;
    for (int32_t f = 0; f < kFacilities; ++f) {
      const double impedance = problem.Impedance(f, d);
      const bool competitor = problem.facilities[f].type == FacilityType::kCompetitor;
      // Competitors take part whether or not their bit is set, so callers pass only their own
      // facilities.
      if (impedance < 0 || impedance > demand.cutoff || !(competitor || (chosen >> f & 1))) continue;
      const double weight = problem.facilities[f].weight;
      // A facility right at the demand point would divide by zero; a large finite factor lets it
      // dominate while two such facilities can still share.
      const double attraction = impedance == 0 ? weight * Model::kInitialPenaltyFactor : weight / impedance;
      (competitor ? competing : own) += attraction;
    }
    // Skips demand that none of the own facilities reaches, which would otherwise give 0 / 0 where
    // no competitor reaches it either.
    if (own > 0) captured += own / (own + competing) * demand.weight;
  }
  return captured;
}

// For two competitors, at 1 and 6, this is 2 + 64 = 66.
uint32_t CompetitorMask(const Problem& problem) {
  uint32_t mask = 0;
  for (int32_t f = 0; f < kFacilities; ++f) {
    if (problem.facilities[f].type == FacilityType::kCompetitor) mask |= 1u << f;
  }
  return mask;
}

/// The most weight that p facilities beside the competitors capture.
double MostCaptured(const Problem& problem, int32_t p) {
  // Capture is maximized and never negative, so 0 is a valid start; it is also the result when no
  // subset qualifies.
  double best = 0.0;
  for (uint32_t chosen = 0; chosen < 1u << kFacilities; ++chosen) {
    if (std::popcount(chosen) != p || (chosen & CompetitorMask(problem)) != 0) continue;
    if ((chosen & RequiredMask(problem)) != RequiredMask(problem)) continue;
    best = std::max(best, CapturedWeight(problem, chosen));
  }
  return best;
}

TEST(MarketShare, CapturesTheMostOfAllSubsets) {
  for (const Options& options : {Options{.type = ProblemType::kMaximizeMarketShare, .p = 3, .competitors = 2},
                                 Options{.type = ProblemType::kMaximizeMarketShare,
                                 .p = 2,
                                 .cutoff = 50.0,
                                 .required = 1,
                                 .competitors = 2,
                                 .seed = 4}}) {
    const Problem problem = RandomProblem(options);
    Model model(problem);
    const Solution solution = SolveProblem(model, nullptr);
    const uint32_t mask = Mask(solution.allocation.facilities);
    // The solution lists the competitors along with the located facilities, so they must be masked
    // out before counting against p.
    EXPECT_EQ(mask & CompetitorMask(problem), CompetitorMask(problem));
    const uint32_t own = mask & ~CompetitorMask(problem);
    EXPECT_EQ(std::popcount(own), options.p);
    ExpectSame(solution.allocation.objective, CapturedWeight(problem, own));
    ExpectSame(solution.allocation.objective, MostCaptured(problem, options.p));
    double allocated = 0.0;
    for (const MarketShareAllocation& share : solution.market_share.allocations) {
      // The allocations include what competitors take, and the objective counts only the rest.
      if (!(CompetitorMask(problem) >> share.facility & 1)) allocated += share.captured;
    }
    ExpectSame(allocated, solution.allocation.objective);
    double from_rows = 0.0;
    for (const DemandOutput& demand : BuildAllocationOutput(model, solution).demand_points) {
      // Demand is shared among several facilities, so no single one is named for it.
      EXPECT_EQ(demand.facility, -1);
      from_rows += demand.allocated_weight;
    }
    ExpectSame(from_rows, solution.allocation.objective);
  }
}

TEST(MarketShare, ReachesTheTargetWithTheFewestFacilities) {
  for (double target : {40.0, 60.0}) {
    const Problem problem =
        RandomProblem({.type = ProblemType::kTargetMarketShare, .competitors = 2, .target = target});
    Model model(problem);
    const Solution solution = SolveProblem(model, nullptr);
    double total = 0.0;
    for (const DemandPoint& demand : problem.demand_points) total += demand.weight;
    // Enumerates the best capture for 1, 2, 3 and more facilities until one reaches the target, so
    // the count before it is proven too small.
    int32_t fewest = 1;
    while (MostCaptured(problem, fewest) < target / 100.0 * total) ++fewest;
    const uint32_t own = Mask(solution.allocation.facilities) & ~CompetitorMask(problem);
    EXPECT_EQ(std::popcount(own), fewest) << target;
    EXPECT_GE(solution.market_share.share, target);
    ExpectSame(solution.allocation.objective, CapturedWeight(problem, own));
  }
}

TEST(MarketShare, WithoutCompetitorsTriesEveryFacilityForTheTarget) {
  Problem problem = RandomProblem({.type = ProblemType::kTargetMarketShare, .cutoff = 15.0});
  // Each facility alone reaches a demand point of its own, so only all of them capture every weight.
  for (int32_t f = 0; f < kFacilities; ++f) {
    // These points lie at impedance 1 from a single facility, so leaving out facility f loses at
    // least its weight of 1.
    problem.demand_points.push_back({.weight = 1.0, .cutoff = 15.0});
    problem.reached.push_back({{f, 1.0}});
  }
  const double all = MostCaptured(problem, kFacilities);
  const double all_but_one = MostCaptured(problem, kFacilities - 1);
  ASSERT_LT(all_but_one, all);
  double total = 0.0;
  for (const DemandPoint& demand : problem.demand_points) total += demand.weight;
  // Halfway between the best of eleven and the capture of all twelve, as a percentage. If these
  // were 199 and 200, the goal would be 199.5, which eleven miss and twelve meet with room for
  // rounding.
  problem.target_market_share = (all + all_but_one) * 0.5 * 100.0 / total;
  Model model(problem);
  const Solution solution = SolveProblem(model, nullptr);
  EXPECT_EQ(solution.allocation.facilities.size(), static_cast<size_t>(kFacilities));
  EXPECT_GE(solution.market_share.share, problem.target_market_share);
  ExpectSame(solution.allocation.objective, all);
}

}  // namespace
}  // namespace kovu::location_allocation
