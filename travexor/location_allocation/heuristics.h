#pragma once

#include <cfloat>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "travexor/location_allocation/capacitated_coverage.h"
#include "travexor/location_allocation/grasp_search.h"
#include "travexor/location_allocation/heuristic_progress.h"
#include "travexor/location_allocation/heuristic_statistics.h"
#include "travexor/location_allocation/market_share.h"
#include "travexor/location_allocation/model.h"

namespace kovu {
class StepProgressor;
class TrackCancel;
}  // namespace kovu

namespace kovu::location_allocation {

/// What a solve chose: the facilities, the objective of the problem type, and every demand point's nearest and
/// second-nearest chosen facility.
struct Solution {
  Allocation allocation;
  HeuristicStatistics statistics;
  int32_t iterations = 0;
  /// Market-share types: the captured shares; the objective is the captured weight.
  MarketShareResult market_share;
  /// Capacitated coverage: the allocation of every demand point and the covered weight; the objective is the weighted
  /// impedance.
  CapacitatedCoverageResult capacitated;
};

struct SolveSettings {
  /// The heuristic iterations; none takes the problem type's default.
  std::optional<int32_t> iterations;
  GraspSettings grasp;
};

/// Runs the heuristic of the problem's type on a built model. While it runs, the progressor of `track_cancel` shows
/// what it does, in the words of `names`; at the end it is hidden.
Solution SolveProblem(Model& model, TrackCancel* track_cancel, const SolveSettings& settings = {},
                      const ProgressNames& names = {});

/// How a heuristic asks the GRASP search to locate its facilities.
struct GraspHeuristicRun {
  GraspRun search;
  /// The facilities that every solution holds; none takes the problem's required facilities.
  const std::vector<int32_t>* required = nullptr;
  Relinking relinking = Relinking::kTowardPool;
  /// See `GraspSearch::Solve`.
  double stop_value = DBL_MAX;
};

/// Locates `run.search.p` facilities once with the GRASP search. Nothing when the search found no finite objective.
std::optional<Allocation> RunGraspHeuristic(const Model& model, TrackCancel* track_cancel, const GraspHeuristicRun& run,
                                            HeuristicStatistics& statistics, const GraspSettings& settings = {});

/// Maximize coverage locates the given number of facilities; maximize coverage and minimize facilities bisects the
/// number that covers every coverable demand point, then refines it downward.
Allocation RunCoverageHeuristic(const Model& model, TrackCancel* track_cancel, const HeuristicProgress& progress,
                                int32_t iterations, HeuristicStatistics& statistics,
                                const GraspSettings& settings = {});

/// Whether every demand point has a facility within its cutoff (or none can have one).
bool AllDemandsCovered(const Model& model, std::span<const NearestPair> first);

}  // namespace kovu::location_allocation
