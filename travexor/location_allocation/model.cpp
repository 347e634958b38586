/*
 * Turns a problem into the matrices that the heuristics search. Costs are weighted impedances by
 * demand point and facility, with a penalty for a pair that is not served; market-share types also
 * get attractions, and capacitated coverage a matrix by facility. The penalty is scaled from the
 * costs themselves, so that being unserved costs more than being served. Demand groups and
 * uncoverable points then rewrite rows of the cost matrix. The steps share penalty_factor,
 * largest_cost and impedance_ceiling, so their order matters.
 */
#include "travexor/location_allocation/model.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/com/error.h"

namespace kovu::location_allocation {
namespace {

bool InSubset(const DemandSubset& subset, int32_t demand) { return subset.empty() || subset[demand] != 0; }

}  // namespace

// The binary search needs ascending demand points, which BuildReachSets ensures by visiting them
// in order.
bool ReachSet::Holds(int32_t demand) const { return std::ranges::binary_search(demands, demand); }

Model::Model(const Problem& source) : problem(source) {
  if (problem.facilities.empty() || problem.demand_points.empty()) {
    throw HrException(E_UNEXPECTED, L"Unexpected error.");
  }
  // For the types it handles, this sets penalty_factor and largest_cost, which later steps read.
  // Groups may raise largest_cost, so the uncovered cost and the final ceiling are derived after
  // them.
  BuildCostMatrix(problem.type);
  BuildAttractionMatrix();
  BuildCoverageMatrix();
  ApplyDemandGroups();
  ApplyUncoveredDemandCost();
  impedance_ceiling = 2.0 * largest_cost;
}

// Returns the penalty for a pair that is not reached (negative impedance) or lies beyond the
// cutoff. `penalty` is set on every path, so a call with impedance -1 simply asks for it. A linear
// pair of impedance 4 and weight 50 costs 200; for a market-share type, a facility weight of 2
// halves that to 100.
double Model::WeightedImpedance(ProblemType type, double impedance, const DemandPoint& demand, double facility_weight,
                                double& penalty) {
  const double weight = demand.weight;
  penalty = type == ProblemType::kMaximizeAttendance            ? 0.0
            : type == ProblemType::kMaximizeCapacitatedCoverage ? impedance_ceiling
                                                                : weight * penalty_factor;
  if (impedance < 0 || !WithinCutoff(impedance, demand.cutoff)) return penalty;
  const bool market_share = type == ProblemType::kMaximizeMarketShare || type == ProblemType::kTargetMarketShare;
  const double divisor = market_share ? facility_weight : 1.0;
  const double p = demand.parameter;
  double value = 0.0;
  switch (demand.transformation) {
    case Transformation::kLinear:
      value = impedance * weight / divisor;
      break;
    case Transformation::kPower:
      value = std::pow(impedance, p) * weight / divisor;
      break;
    case Transformation::kExponential:
      value = std::exp(impedance * p) * weight / divisor;
      break;
  }
  // An overflowing pair raises the flag and costs the current ceiling in place of infinity or NaN.
  if (!std::isfinite(value)) {
    impedance_overflow = true;
    return impedance_ceiling;
  }
  if (type != ProblemType::kMaximizeAttendance) return value;
  // Attendance: the weight that the facility attracts, as a negative cost.
  double attended = 0.0;
  // Linear decay at impedance 4 with cutoff 10 and weight 50 attends 30, stored as -30. Power
  // decay attends the whole weight up to impedance 1, where a positive parameter would otherwise
  // attend more than the weight.
  switch (demand.transformation) {
    case Transformation::kLinear:
      attended = -(1.0 - impedance / demand.cutoff) * weight;
      break;
    case Transformation::kPower:
      attended = impedance > 1.0 ? -(std::pow(impedance, -p) * weight) : -weight;
      break;
    case Transformation::kExponential:
      attended = -(std::exp(-p * impedance) * weight);
      break;
  }
  return attended > 0 ? -attended : attended;
}

void Model::BuildReachSets() {
  reach.assign(problem.facilities.size(), {});
  for (int32_t d = 0; d < problem.DemandCount(); ++d) {
    for (const ReachedFacility& pair : problem.reached[d]) {
      if (pair.impedance >= 0) reach[pair.facility].demands.push_back(d);
    }
  }
}

// Finds a factor that lifts weight times factor above every cost of the subset. With a largest
// cost of 200 and a smallest weight of 4 the ratio is 1.1 * 200 / 4 = 55, so even the lightest
// point has a penalty of 220. The initial factor is the lower limit. The largest weight is
// returned for the ceiling in BuildCostMatrix.
double Model::ComputePenaltyFactor(ProblemType type, const DemandSubset& subset) {
  penalty_factor = kInitialPenaltyFactor;
  double weight_sum = 0.0;
  double smallest_weight = DBL_MAX;
  double largest_weight = 0.0;
  double largest_value = 0.0;
  for (int32_t d = 0; d < problem.DemandCount(); ++d) {
    if (!InSubset(subset, d)) continue;
    const DemandPoint& demand = problem.demand_points[d];
    weight_sum += demand.weight;
    smallest_weight = std::min(smallest_weight, demand.weight);
    largest_weight = std::max(largest_weight, demand.weight);
    for (const ReachedFacility& pair : problem.reached[d]) {
      if (pair.impedance < 0) continue;
      double penalty = 0.0;
      const double value =
          WeightedImpedance(type, pair.impedance, demand, problem.facilities[pair.facility].weight, penalty);
      if (impedance_overflow) return largest_weight;
      largest_value = std::max(largest_value, value);
    }
  }
  const double ratio = 1.1 * largest_value / smallest_weight;
  // A smallest weight of 0 ends here too: the ratio is not finite, the flag is raised and the
  // initial factor stays.
  if (!std::isfinite(ratio)) {
    impedance_overflow = true;
    return largest_weight;
  }
  penalty_factor = std::max(penalty_factor, ratio);
  // The penalties of all points together, tripled, must still fit in a double.
  if (!std::isfinite(weight_sum * 3.0 * penalty_factor)) impedance_overflow = true;
  return largest_weight;
}

void Model::BuildCostMatrix(ProblemType type, const DemandSubset& subset) {
  if (type > ProblemType::kMaximizeAttendance) return;
  BuildReachSets();
  const double largest_weight = ComputePenaltyFactor(type, subset);
  // A rebuild starts from nothing, so no cell of an earlier build survives it.
  cost.Clear();
  // Chosen so that the ceiling times twice the largest weight, summed over all demand points,
  // stays within the range of a double.
  impedance_ceiling = DBL_MAX / (problem.demand_points.size() * (largest_weight * 2.0));
  cost.ReplaceMatrixDefault(impedance_ceiling);
  largest_cost = 0.0;
  std::vector<SparseRowMatrix::Cell> cells;
  for (int32_t d = 0; d < problem.DemandCount(); ++d) {
    if (!InSubset(subset, d)) {
      cost.SetRowDefault(d, 0.0);
      continue;
    }
    const DemandPoint& demand = problem.demand_points[d];
    double penalty = 0.0;
    WeightedImpedance(type, -1.0, demand, 1.0, penalty);
    cells.clear();
    for (const ReachedFacility& pair : problem.reached[d]) {
      if (pair.impedance < 0) continue;
      if (WithinCutoff(pair.impedance, demand.cutoff)) any_within_cutoff = true;
      double unused = 0.0;
      const double value =
          WeightedImpedance(type, pair.impedance, demand, problem.facilities[pair.facility].weight, unused);
      // Pairs reached beyond the cutoff are stored at their penalty, so that counts towards the
      // largest cost too. The absolute value is for attendance, whose costs are not positive.
      largest_cost = std::max(largest_cost, std::abs(value));
      cells.push_back({pair.facility, value});
    }
    cost.SetRowDefault(d, penalty);
    cost.SetRow(d, cells);
  }
}

void Model::BuildAttractionMatrix() {
  if (problem.type != ProblemType::kMaximizeMarketShare && problem.type != ProblemType::kTargetMarketShare) return;
  attraction.Clear();
  // -1 marks a pair that is not served; 0 would read as a real attraction.
  attraction.ReplaceMatrixDefault(-1.0);
  std::vector<SparseRowMatrix::Cell> cells;
  for (int32_t d = 0; d < problem.DemandCount(); ++d) {
    const DemandPoint& demand = problem.demand_points[d];
    cells.clear();
    for (const ReachedFacility& pair : problem.reached[d]) {
      if (pair.impedance < 0 || !WithinCutoff(pair.impedance, demand.cutoff)) continue;
      any_within_cutoff = true;
      const double weight = problem.facilities[pair.facility].weight;
      const double impedance = pair.impedance;
      double value = weight * penalty_factor;
      // Attraction is weight over transformed impedance, so weight 6 at a linear impedance of 3
      // gives 2. At an impedance near 0 that quotient could grow without limit, so weight times
      // penalty_factor is kept instead.
      if (impedance > kCutoffTolerance) {
        switch (demand.transformation) {
          case Transformation::kLinear:
            value = weight / impedance;
            break;
          case Transformation::kPower:
            value = weight / std::pow(impedance, demand.parameter);
            break;
          case Transformation::kExponential:
            value = weight / std::exp(impedance * demand.parameter);
            break;
        }
      }
      cells.push_back({pair.facility, value});
    }
    attraction.SetRow(d, cells);
  }
}

void Model::BuildCoverageMatrix() {
  if (problem.type != ProblemType::kMaximizeCapacitatedCoverage) return;
  double largest_weight = 1e7;
  for (const DemandPoint& demand : problem.demand_points) largest_weight = std::max(largest_weight, demand.weight);
  // WeightedImpedance returns this ceiling as the penalty of this type and on overflow, so it is
  // set before the cells are computed.
  impedance_ceiling = DBL_MAX / (problem.demand_points.size() * 2.0 * largest_weight);
  coverage.Clear();
  coverage.ReplaceMatrixDefault(impedance_ceiling);
  // Rows are facilities and columns demand points here, the reverse of the cost matrix.
  std::vector<std::vector<SparseRowMatrix::Cell>> rows(problem.facilities.size());
  for (int32_t d = 0; d < problem.DemandCount(); ++d) {
    // A copy, because its weight is set to 1 below: a cell holds the impedance for one unit of
    // demand.
    DemandPoint demand = problem.demand_points[d];
    for (const ReachedFacility& pair : problem.reached[d]) {
      if (pair.impedance < 0 || !WithinCutoff(pair.impedance, demand.cutoff)) continue;
      any_within_cutoff = true;
      demand.weight = 1.0;
      double penalty = 0.0;
      const double value =
          WeightedImpedance(ProblemType::kMaximizeCapacitatedCoverage, pair.impedance, demand, 1.0, penalty);
      rows[pair.facility].push_back({d, value});
    }
  }
  for (size_t f = 0; f < rows.size(); ++f) coverage.SetRow(static_cast<uint32_t>(f), rows[f]);

  interaction.reset();
  if (!problem.has_default_cutoff) return;
  std::vector<std::vector<int32_t>> covering(problem.demand_points.size());
  for (size_t f = 0; f < rows.size(); ++f) {
    for (const SparseRowMatrix::Cell& cell : rows[f]) covering[cell.column].push_back(static_cast<int32_t>(f));
  }
  if (FacilityInteraction::WorthBuilding(problem.FacilityCount(), covering))
    interaction.emplace(problem.FacilityCount(), covering);
}

namespace {

/// Each group's demand points, by group.
std::vector<std::vector<int32_t>> MembersOfGroups(const Problem& problem, int32_t group_count) {
  std::vector<std::vector<int32_t>> members(group_count);
  for (int32_t d = 0; d < problem.DemandCount(); ++d) {
    const int32_t group = problem.demand_points[d].group;
    // A negative group means that the point belongs to none.
    if (group >= 0) members[group].push_back(d);
  }
  return members;
}

}  // namespace

/// For each facility, what the members of a group cost there together, and whether it cannot serve one of them.
struct Model::GroupCosts {
  std::vector<double> sum;
  std::vector<uint8_t> infeasible;

  bool NoneFeasible() const {
    return std::ranges::all_of(infeasible, [](uint8_t flag) { return flag != 0; });
  }
};

void Model::ApplyDemandGroups() {
  if (problem.type > ProblemType::kMaximizeAttendance) return;
  const int32_t group_count = problem.GroupCount();
  if (group_count == 0) return;
  const bool attendance = problem.type == ProblemType::kMaximizeAttendance;
  const std::vector<std::vector<int32_t>> members = MembersOfGroups(problem, group_count);
  const size_t n = problem.facilities.size();
  GroupCosts costs{std::vector<double>(n), std::vector<uint8_t>(n)};
  for (const std::vector<int32_t>& group : members) {
    if (group.size() < 2) continue;
    // Sums all members before any of their rows is rewritten, since the sums are read from the
    // same matrix.
    SumGroupCosts(group, attendance, costs);
    if (costs.NoneFeasible()) {
      ExcludeGroup(group);
    } else {
      GiveGroupItsAverageCosts(group, attendance, costs);
    }
  }
  if (excluded_demand_count == problem.DemandCount()) {
    throw HrException(E_POINTER, L"No feasible solution can be found due to group name constraint.");
  }
}

/// What the group's members cost at each facility together. A facility that leaves one of them unserved, at no
/// attendance or at its penalty, cannot serve the group.
void Model::SumGroupCosts(const std::vector<int32_t>& group, bool attendance, GroupCosts& costs) const {
  const size_t n = costs.sum.size();
  std::ranges::fill(costs.sum, 0.0);
  std::ranges::fill(costs.infeasible, 0);
  for (int32_t member : group) {
    const double penalty = problem.demand_points[member].weight * penalty_factor;
    for (size_t f = 0; f < n; ++f) {
      if (costs.infeasible[f]) continue;
      const double value = cost.Value(member, static_cast<int32_t>(f));
      // The penalty factor keeps the costs of served points below their penalty, so a value that
      // matches it within the tolerance means unserved.
      const bool unserved =
          attendance ? value == 0.0 : value > penalty || std::abs(value - penalty) <= kCutoffTolerance;
      if (unserved) {
        costs.infeasible[f] = 1;
      } else {
        costs.sum[f] += value;
      }
    }
  }
}

/// A group that no single facility can serve drops out of the problem: its members cost nothing anywhere.
void Model::ExcludeGroup(const std::vector<int32_t>& group) {
  excluded_demand_count += static_cast<int32_t>(group.size());
  for (int32_t member : group) {
    // The stored cells have to go, or they would still count ahead of the new default.
    cost.RemoveRow(member);
    cost.SetRowDefault(member, 0.0);
  }
}

/// Every member costs the group's average at each facility that can serve the group, and its penalty elsewhere.
void Model::GiveGroupItsAverageCosts(const std::vector<int32_t>& group, bool attendance, const GroupCosts& costs) {
  const size_t n = costs.sum.size();
  const double count = static_cast<double>(group.size());
  for (int32_t member : group) {
    const double penalty = attendance ? 0.0 : problem.demand_points[member].weight * penalty_factor;
    cost.SetRowDefault(member, penalty);
    // A member's penalty may top every cost so far; the uncovered cost and the ceiling derived
    // later have to take it in.
    largest_cost = std::max(largest_cost, penalty);
    std::vector<SparseRowMatrix::Cell> cells;
    for (size_t f = 0; f < n; ++f) {
      // Costs of 10 and 20 at one facility become 15 each: the total of 30 stays, while the
      // members now rank the facilities that can serve the group alike and so go to the same one.
      if (!costs.infeasible[f]) cells.push_back({static_cast<int32_t>(f), costs.sum[f] / count});
    }
    cost.SetRow(member, cells);
  }
}

void Model::ApplyUncoveredDemandCost() {
  if (problem.type != ProblemType::kMaximizeCoverageMinimizeFacilities) return;
  uncovered_cost = 3.0 * largest_cost;
  for (int32_t d = 0; d < problem.DemandCount(); ++d) {
    const DemandPoint& demand = problem.demand_points[d];
    const double penalty = demand.weight * penalty_factor;
    bool covered = false;
    for (const SparseRowMatrix::Cell& cell : cost.StoredCells(d)) {
      const double impedance = problem.Impedance(cell.column, d);
      if (impedance >= 0 && impedance <= demand.cutoff && cell.value < penalty - kCutoffTolerance) covered = true;
    }
    // An uncovered point costs the same at every facility, so it has no say in which ones are
    // chosen.
    if (covered) continue;
    cost.RemoveRow(d);
    cost.SetRowDefault(d, uncovered_cost);
  }
}

}  // namespace kovu::location_allocation
