#pragma once

#include <cfloat>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/framework/random_generator.h"
#include "travexor/location_allocation/demand_cost_row.h"
#include "travexor/location_allocation/heuristic_statistics.h"
#include "travexor/location_allocation/model.h"
#include "travexor/location_allocation/swap_local_search.h"

namespace kovu {
class StepProgressor;
class TrackCancel;
}  // namespace kovu

namespace kovu::location_allocation {

/// Settings that the solver reads from the user's registry.
struct GraspSettings {
  /// At least 4.
  int32_t elite_pool_size = 8;
  /// Above this many facilities (and above 20) the starts are random; none is 2.5 % of the facility count.
  std::optional<int32_t> grasp_cutoff;
};

/// p distinct facilities at random, among them every fixed one.
std::vector<int32_t> RandomStart(int32_t n, int32_t p, std::span<const uint8_t> fixed, RandomGenerator& generator);

/// The chosen facilities and each demand point's nearest and second-nearest of them.
struct Allocation {
  std::vector<int32_t> facilities;
  double objective = 0.0;
  std::vector<NearestPair> first;
  std::vector<NearestPair> second;
};

/// One run of the search: how many facilities it chooses, the seed its random draws start from, and how often it
/// starts anew.
struct GraspRun {
  int32_t p = 1;
  uint32_t seed_base = 0;
  int32_t iterations = 1;
  /// Stepped once for each iteration, when there is one.
  StepProgressor* progressor = nullptr;
};

/// Whether the search also relinks each local optimum toward the pool member that differs most from it, or only
/// offers it to the pool.
enum class Relinking { kNone, kTowardPool };

/// Chooses p of n facilities for the problem types that minimise a sum of per-demand costs. Every iteration builds a
/// start (greedy randomised, or random when p is large), takes it to a local optimum with the swap search, relinks it
/// with the most different member of an elite pool, and offers the result to the pool. One facility is solved by
/// enumeration.
class GraspSearch {
 public:
  /// `required` has one flag per facility. The search reads the model's costs and reach sets for as long as it lives.
  GraspSearch(const GraspRun& run, std::span<const uint8_t> required, const Model& model, TrackCancel* track_cancel,
              const GraspSettings& settings = {});

  /// The best solution found. `stop_value`: stop as soon as a local optimum leaves no demand point at its row default
  /// unless its cost equals this value; DBL_MAX never stops early.
  Allocation Solve(HeuristicStatistics& statistics, Relinking relinking, double stop_value = DBL_MAX);

  const std::vector<DemandCostRow>& Rows() const { return rows_; }

 private:
  struct PoolSolution {
    double objective;
    std::vector<int32_t> facilities;
  };
  /// The pool member that differs most from a solution.
  struct Guide {
    int32_t member = -1;
    int32_t difference = 0;
    bool near = false;
    bool duplicate = false;
    std::vector<int32_t> insertion;
    std::vector<int32_t> removal;
  };

  SearchInput Input() const;
  Allocation SolveSingleFacility() const;
  void BuildElitePool(HeuristicStatistics& statistics, Relinking relinking, double stop_value);
  /// The start of iteration `i`: random, or greedy and randomised.
  std::vector<int32_t> StartOf(int32_t i, bool random_starts, HeuristicStatistics& statistics);
  /// Walks from the current solution, the better one, toward the guide; keeps the walk's end when it is better.
  void RelinkTowardGuide(SwapLocalSearch& search, Guide& guide, std::vector<int32_t>& solution, double& objective);
  /// Walks from the guide toward the current solution, and takes the walk's end in its place.
  void RelinkFromGuide(const PoolSolution& member, std::vector<int32_t>& solution, double& objective,
                       HeuristicStatistics& statistics);
  void InitializeStartGains();
  std::vector<int32_t> GreedyRandomizedStart(RandomGenerator& generator, double alpha) const;
  /// Whether a guide lists the facilities to insert and remove on the way to it, or only tells how far it is.
  enum class GuideMoves { kNotListed, kListed };
  Guide FindGuideSolution(std::span<const int32_t> solution, GuideMoves moves) const;
  void UpdateElitePool(std::span<const int32_t> solution, double objective, HeuristicStatistics& statistics);
  bool Covers(std::span<const int32_t> solution, double stop_value) const;

  int32_t p_;
  uint32_t seed_base_;
  int32_t iterations_;
  int32_t n_;
  std::vector<uint8_t> required_;
  int32_t required_count_ = 0;
  std::span<const ReachSet> reach_;
  TrackCancel* track_cancel_;
  StepProgressor* progressor_;
  GraspSettings settings_;
  std::vector<DemandCostRow> rows_;
  std::vector<PoolSolution> pool_;
  std::vector<double> start_gains_;
  std::vector<double> start_costs_;
};

}  // namespace kovu::location_allocation
