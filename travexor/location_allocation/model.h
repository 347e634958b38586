#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "travexor/location_allocation/facility_interaction.h"
#include "travexor/location_allocation/problem.h"
#include "travexor/location_allocation/sparse_row_matrix.h"

namespace kovu::location_allocation {

/// The demand points that one facility has a path to, ascending.
struct ReachSet {
  std::vector<int32_t> demands;

  bool Holds(int32_t demand) const;
  int32_t Lowest() const { return demands.empty() ? -1 : demands.front(); }
  int32_t Highest() const { return demands.empty() ? -1 : demands.back(); }
};

/// Which demand points a rebuild of the cost rows covers; empty means all.
using DemandSubset = std::vector<uint8_t>;

/// The costs that the heuristics search, built from a problem: the weighted and transformed cost of every reached
/// facility-demand pair (types 0 to 3), the attractions (types 4 and 5) and the capacitated coverage (type 6). An
/// unserved demand point costs its weight times `penalty_factor`, so the penalties are about 1e11 times the weights
/// while the swap search compares to 2^-21: every sum of them is taken in demand order, never adjusted by deltas.
class Model {
 public:
  /// Builds the matrices of the problem's type. Fails when the demand groups exclude every demand point; a weighted
  /// impedance that overflows only sets `impedance_overflow`, which the caller must check before it solves.
  explicit Model(const Problem& problem);
  /// The model reads the problem for as long as it lives.
  explicit Model(Problem&&) = delete;

  /// The cost of one pair; `penalty` receives the cost of leaving the demand point unserved. A negative impedance
  /// means no path.
  double WeightedImpedance(ProblemType type, double impedance, const DemandPoint& demand, double facility_weight,
                           double& penalty);

  /// Rebuilds `cost` for the demand points of `subset` (all when empty); the others cost nothing anywhere.
  void BuildCostMatrix(ProblemType type, const DemandSubset& subset = {});

  const Problem& problem;
  SparseRowMatrix cost;
  SparseRowMatrix attraction;
  /// Row = facility, column = demand point within cutoff, value = the transformed impedance at weight 1.
  SparseRowMatrix coverage;
  /// Type 6 with a cutoff for the whole problem, when it is worth building; absent, every pair may compete.
  std::optional<FacilityInteraction> interaction;
  std::vector<ReachSet> reach;

  double penalty_factor = kInitialPenaltyFactor;
  double impedance_ceiling = DBL_MAX;
  /// Only the cost builds (types 0 to 3) compute it; for the others it keeps this start, so their ceiling bounds
  /// nothing finite.
  double largest_cost = DBL_MAX;
  /// Type 2: what a demand point that no facility covers costs everywhere.
  double uncovered_cost = 0.0;
  /// A weighted impedance or a penalty was not finite: the model cannot be solved.
  bool impedance_overflow = false;
  bool any_within_cutoff = false;
  /// Members of groups that no single facility can serve.
  int32_t excluded_demand_count = 0;

  static constexpr double kInitialPenaltyFactor = 99999999999.0;

 private:
  void BuildReachSets();
  double ComputePenaltyFactor(ProblemType type, const DemandSubset& subset);
  void BuildAttractionMatrix();
  void BuildCoverageMatrix();
  struct GroupCosts;
  void ApplyDemandGroups();
  void SumGroupCosts(const std::vector<int32_t>& group, bool attendance, GroupCosts& costs) const;
  void ExcludeGroup(const std::vector<int32_t>& group);
  void GiveGroupItsAverageCosts(const std::vector<int32_t>& group, bool attendance, const GroupCosts& costs);
  void ApplyUncoveredDemandCost();
};

}  // namespace kovu::location_allocation
