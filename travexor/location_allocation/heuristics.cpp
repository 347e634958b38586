/*
 * Picks the heuristic for a problem type and gathers its outcome in one Solution. SolveProblem is
 * the entry point; impedance and attendance problems go straight to RunGraspHeuristic, which
 * checks the input and wraps GraspSearch, while coverage problems go through RunCoverageHeuristic.
 * When the fewest facilities are wanted, that one first brackets the number by bisection with
 * short searches and then tries to lower it with longer ones, using AllDemandsCovered as the test
 * in both phases.
 */
#include "travexor/location_allocation/heuristics.h"

#include <algorithm>

#include "platform/com/error.h"
#include "platform/framework/track_cancel.h"

namespace kovu::location_allocation {
namespace {

int32_t RequiredCount(const Problem& problem) {
  return static_cast<int32_t>(std::ranges::count(problem.facilities, FacilityType::kRequired, &Facility::type));
}

void CheckLocatable(const Problem& problem, int32_t p) {
  if (p < 1 || p > problem.FacilityCount()) throw HrException(E_INVALIDARG, L"Invalid argument.");
}

}  // namespace

std::optional<Allocation> RunGraspHeuristic(const Model& model, TrackCancel* track_cancel, const GraspHeuristicRun& run,
                                            HeuristicStatistics& statistics, const GraspSettings& settings) {
  const Problem& problem = model.problem;
  GraspRun search_run = run.search;
  const int32_t p = search_run.p;
  CheckLocatable(problem, p);
  std::vector<uint8_t> flags(problem.facilities.size());
  int32_t required_count = 0;
  // A list given with the run replaces the facility types of the problem altogether.
  // required_count then stays 0, so only the types can trigger the second shortcut below.
  if (run.required) {
    for (int32_t facility : *run.required) flags[facility] = 1;
  } else {
    for (size_t f = 0; f < flags.size(); ++f) flags[f] = problem.facilities[f].type == FacilityType::kRequired;
    required_count = RequiredCount(problem);
  }
  if (std::ranges::count(flags, 1) > p) throw HrException(E_INVALIDARG, L"Invalid argument.");
  // With all facilities chosen, or the required ones filling every place, there is only one
  // possible solution, and further iterations would repeat it.
  if (problem.FacilityCount() == p || required_count == p) search_run.iterations = 1;
  GraspSearch search(search_run, flags, model, track_cancel, settings);
  Allocation allocation = search.Solve(statistics, run.relinking, run.stop_value);
  // Written as a negation so that an objective that is not a number is refused as well as DBL_MAX.
  if (!(allocation.objective < DBL_MAX)) return std::nullopt;
  return allocation;
}

bool AllDemandsCovered(const Model& model, std::span<const NearestPair> first) {
  const Problem& problem = model.problem;
  for (int32_t d = 0; d < problem.DemandCount(); ++d) {
    if (first[d].cost == model.uncovered_cost) continue;
    if (first[d].facility == -1) {
      // A search of one facility leaves a demand point that costs as much there as anywhere without a facility. One
      // that no facility covers keeps nothing from being covered.
      if (model.cost.RowDefault(d) == model.uncovered_cost && model.cost.StoredCells(d).empty()) continue;
      return false;
    }
    const double impedance = problem.Impedance(first[d].facility, d);
    // A negative impedance counts as not covered, even though the pair names a facility.
    if (impedance < 0) return false;
    if (problem.type == ProblemType::kMaximizeCoverageMinimizeFacilities &&
        impedance - problem.demand_points[d].cutoff > kCutoffTolerance) {
      return false;
    }
  }
  return true;
}

namespace {

/// Bisects the number of facilities that covers every coverable demand point with short searches. The smallest number
/// found, or the upper end of the last interval; `result` takes the allocation of the number found.
int32_t BisectFacilityCount(const Model& model, TrackCancel* track_cancel, const HeuristicProgress& progress,
                            const GraspSettings& settings, Allocation& result) {
  const int32_t n = model.problem.FacilityCount();
  ThrowIfCancelled(track_cancel);
  int32_t low = std::max(1, RequiredCount(model.problem));
  int32_t high = n;
  int32_t best = -1;
  bool best_covered = false;
  // Relies on coverage not getting worse with more facilities: a covered trial lowers the upper
  // end, any other raises the lower end. For 10 facilities and none required, 5 is tried first; if
  // it covers, 2 is next, otherwise 8.
  while (low <= high) {
    const auto middle = static_cast<int32_t>((low + high) * 0.5);
    // Opening every facility is not tried. If no smaller number covers, as when 5, 8 and 9 of 10
    // fail, the interval closes on 10 and the loop ends here.
    if (middle == n || middle == 0) break;
    // Trials write to statistics of their own, so the bisection leaves no trace in the caller's
    // figures. The stop value ends a trial at its first local optimum that serves every demand
    // point it should.
    HeuristicStatistics trial;
    const GraspHeuristicRun run{
        .search = {.p = middle, .seed_base = static_cast<uint32_t>(n * middle), .iterations = 32},
        .relinking = Relinking::kNone,
        .stop_value = model.uncovered_cost};
    const std::optional<Allocation> found = RunGraspHeuristic(model, track_cancel, run, trial, settings);
    if (found && AllDemandsCovered(model, found->first)) {
      result = *found;
      best = middle;
      best_covered = true;
      high = middle - 1;
    } else {
      low = middle + 1;
    }
    progress.Step();
  }
  // The upper end moves only after a covered trial, so without one it is still the full facility
  // count.
  return best != -1 && best_covered ? best : high;
}

}  // namespace

Allocation RunCoverageHeuristic(const Model& model, TrackCancel* track_cancel, const HeuristicProgress& progress,
                                int32_t iterations, HeuristicStatistics& statistics, const GraspSettings& settings) {
  const Problem& problem = model.problem;
  const bool fewest = problem.type == ProblemType::kMaximizeCoverageMinimizeFacilities;
  const int32_t n = problem.FacilityCount();
  if (fewest) {
    progress.Estimating(BisectionSteps(n));
  } else {
    progress.Locating(iterations);
  }
  const int32_t lower = std::max(1, RequiredCount(problem));
  Allocation result;
  int32_t k =
      fewest ? BisectFacilityCount(model, track_cancel, progress, settings, result) : problem.facilities_to_locate;
  int32_t passes = fewest ? 32 : iterations;
  // For the fewest facilities, each success lowers k and each failure doubles the passes at the
  // same k. With 100 iterations a failing k is searched with 32, 64 and 128 passes before the loop
  // gives up, and a success does not reset the passes. The result is the last accepted allocation,
  // or the one from the bisection if no pass here succeeds.
  for (int32_t pass = 1; k >= lower; ++pass) {
    if (fewest) {
      progress.Refining(pass, passes);
    } else {
      progress.Locating(passes);
    }
    const GraspHeuristicRun run{
        .search = {
            .p = k, .seed_base = static_cast<uint32_t>(n), .iterations = passes, .progressor = progress.progressor()}};
    const std::optional<Allocation> found = RunGraspHeuristic(model, track_cancel, run, statistics, settings);
    // With every facility open nothing more can be covered, so that allocation is accepted even if
    // demand points are left out.
    const bool accepted = found && (!fewest || AllDemandsCovered(model, found->first) || k == n);
    if (accepted) {
      statistics.facilities_located = k;
      result = *found;
      if (!fewest) break;
      --k;
      continue;
    }
    if (!fewest || passes >= iterations) break;
    passes *= 2;
  }
  return result;
}

Solution SolveProblem(Model& model, TrackCancel* track_cancel, const SolveSettings& settings,
                      const ProgressNames& names) {
  const Problem& problem = model.problem;
  Solution solution;
  solution.iterations =
      settings.iterations.value_or(DefaultIterationCount(problem.type, problem.FacilityCount(), problem.DemandCount()));
  // The requested number is only a first value; the coverage heuristic overwrites it with the
  // number it settles on.
  solution.statistics.facilities_located = problem.facilities_to_locate;
  // No facility reaches any demand point within its cutoff, as when barriers cut them all off: nothing can be
  // allocated, whichever facilities were chosen.
  if (!model.any_within_cutoff) return solution;
  const DetachedProgressor detached(track_cancel);
  const HeuristicProgress progress(detached.get(), names);
  switch (problem.type) {
    case ProblemType::kMinimizeWeightedImpedance:
    case ProblemType::kMaximizeAttendance: {
      progress.Locating(solution.iterations);
      const GraspHeuristicRun run{.search = {.p = problem.facilities_to_locate,
                                             .seed_base = static_cast<uint32_t>(problem.FacilityCount()),
                                             .iterations = solution.iterations,
                                             .progressor = progress.progressor()}};
      std::optional<Allocation> found =
          RunGraspHeuristic(model, track_cancel, run, solution.statistics, settings.grasp);
      // If the search finds no finite objective, the allocation stays empty and no error is
      // raised.
      if (found) solution.allocation = std::move(*found);
      break;
    }
    case ProblemType::kMaximizeCoverage:
    case ProblemType::kMaximizeCoverageMinimizeFacilities:
      solution.allocation =
          RunCoverageHeuristic(model, track_cancel, progress, solution.iterations, solution.statistics, settings.grasp);
      break;
    case ProblemType::kMaximizeMarketShare:
    case ProblemType::kTargetMarketShare:
      solution.market_share =
          RunMarketShareHeuristic(model, track_cancel, progress, solution.iterations, solution.statistics);
      // Only the facilities and the objective are copied over, here the captured amount and below
      // the total cost. The nearest pairs of the allocation stay empty for these types, so readers
      // must not index them by demand point.
      solution.allocation.facilities = solution.market_share.facilities;
      solution.allocation.objective = solution.market_share.captured;
      break;
    case ProblemType::kMaximizeCapacitatedCoverage:
      solution.capacitated = SolveMaximizeCapacitatedCoverage(model, track_cancel, progress, solution.iterations);
      solution.allocation.facilities = solution.capacitated.facilities;
      solution.allocation.objective = solution.capacitated.totals.cost;
      break;
    default:
      throw HrException(E_UNEXPECTED, L"Unexpected error.");
  }
  return solution;
}

}  // namespace kovu::location_allocation
