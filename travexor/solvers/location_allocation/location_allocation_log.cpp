#include "travexor/solvers/location_allocation/location_allocation_log.h"

#include <cmath>
#include <filesystem>

#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/store/catalog.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"

namespace kovu::la {

namespace {

/// The counts of facilities, demand points and groups, the penalty factor and the cutoffs.
void WriteProblemSize(std::FILE* out, const LogSolution& solution) {
  std::fprintf(out, "\tValid facility count: %d, valid demand count: %d\n", solution.facility_count,
               solution.demand_count);
  std::fprintf(out, "\t\tRequired facility count: %d, Competitor facility count: %d\n", solution.required_count,
               solution.competitor_count);
  std::fprintf(out, "\tDemand group count: %d\n", solution.group_count);
  std::fprintf(out, "\tPenaltyFactor: %f\n", solution.penalty_factor);
  if (!solution.cutoff_units.empty()) {
    std::fprintf(out, "\tCutoff units: %s, Default cutoff: %lf, largest demand cutoff: %lf\n",
                 solution.cutoff_units.c_str(), solution.default_cutoff, solution.largest_demand_cutoff);
  }
}

/// How long the cost matrix took to edit and how its impedances were transformed.
void WriteMatrixEditing(std::FILE* out, const LogSolution& solution) {
  std::fprintf(out, "\tTime to edit OD Matrix values (s): %f\n", solution.build_seconds);
  switch (solution.transformation) {
    case ImpedanceTransformation::kLinear:
      std::fprintf(out, "\t\tDefault OD Matrix impedance transformation type: linear\n");
      break;
    case ImpedanceTransformation::kPower:
      std::fprintf(out, "\t\tDefault OD Matrix impedance transformation type: power\n");
      break;
    case ImpedanceTransformation::kExponential:
      std::fprintf(out, "\t\tDefault OD Matrix impedance transformation type: exponential\n");
      break;
  }
  std::fprintf(out, "\t\tDefault OD Matrix impedance transformation parameter: %f\n",
               std::abs(solution.transformation_parameter));
}

/// How many facilities were chosen, the objective, the iterations and the swaps.
void WriteSearchOutcome(std::FILE* out, const LogSolution& solution) {
  const location_allocation::HeuristicStatistics& statistics = solution.statistics;
  if (solution.problem_type == LocationAllocationProblemType::kMaximizeCoverageMinimizeFacilities) {
    std::fprintf(out, "%d choose fewest possible to cover (%d were located)\n", solution.facility_count,
                 statistics.facilities_located);
  } else {
    std::fprintf(out, "%d choose %d\n", solution.facility_count, statistics.facilities_located);
  }
  std::fprintf(out, "\tObjective Value: %lf\n", solution.objective);
  std::fprintf(out, "\tHeuristic iterations: %d\n", solution.iterations);
  std::fprintf(out, "\t\tTotal heuristic swaps made: %d\n", static_cast<int>(statistics.swaps));
}

/// Where the metaheuristic spent its time up to the pool.
void WriteHeuristicTimes(std::FILE* out, const location_allocation::HeuristicStatistics& statistics) {
  std::fprintf(out, "\tTotal metaheuristic time (s): %lf\n", statistics.total_time);
  std::fprintf(out, "\t\tTotal structure updating time (s): \t%lf\n", statistics.structure_updating_time);
  std::fprintf(out, "\t\tTotal pool creation time (s): \t%lf\n", statistics.pool_creation_time);
  if (statistics.greedy_starts) {
    std::fprintf(out, "\t\t\tTotal time to construct GRASP starting solutions (s): \t\t%lf\n",
                 statistics.starting_solutions_time);
  } else {
    std::fprintf(out, "\t\t\tTotal time to construct randomized starting solutions (s): \t%lf\n",
                 statistics.starting_solutions_time);
  }
  std::fprintf(out, "\t\t\tTotal pool candidate heuristic initialization time (s): \t%lf\n",
               statistics.candidate_initialization_time);
  std::fprintf(out, "\t\t\tTotal pool candidate heuristic optimization time (s): \t\t%lf\n",
               statistics.optimization_time);
}

/// What was done with the pool of solutions.
void WritePoolWork(std::FILE* out, const location_allocation::HeuristicStatistics& statistics) {
  std::fprintf(out, "\t\tPool size: \t%d\n", statistics.pool_size);
  std::fprintf(out, "\t\tNumber of improvements made to pooled solutions: \t\t\t%d\n", statistics.pool_improvements);
  std::fprintf(out, "\t\t\tTotal time spent initializing pool solutions (s): \t\t%lf\n",
               statistics.pool_initialization_time);
  std::fprintf(out, "\t\t\tTotal time spent relinking with pool solutions (s): \t\t%lf\n", statistics.relinking_time);
  std::fprintf(out, "\t\tTotal pool enhancement time (s): \t%lf\n", statistics.pool_enhancement_time);
  std::fprintf(out, "\t\t\tTotal pool enhancements: %d\n", statistics.pool_enhancements);
  std::fprintf(out, "\t\t\tMaximum pool enhancement generation: %d\n", statistics.pool_enhancement_generation);
}

/// How full the array of interacting demand points and facilities became.
void WriteInteractionLoad(std::FILE* out, const LogSolution& solution) {
  const location_allocation::HeuristicStatistics& statistics = solution.statistics;
  // A large problem has more than 2^32 pairs of demand points and facilities.
  std::fprintf(
      out, "\t\tMaximum interaction array load %lf (percent)  (%lld out of %lld possible entries in 2D array used)\n",
      statistics.interaction_load * 100.0, static_cast<long long>(statistics.interaction_entries),
      static_cast<long long>(solution.demand_count) * solution.facility_count);
}

}  // namespace

void LocationAllocationLog::Open(double matrix_seconds, bool from_facilities, int64_t origin_count,
                                 int64_t destination_count) {
  file_.reset();
  if (GetRegInt(settings_key::kLASolver, L"WriteLog", 0) == 0) return;
  const std::wstring path = GetRegString(settings_key::kLASolver, L"LogFile");
  // Appended in place: a database's file would be damaged, and the log is then not written, as where it cannot be. A
  // file of other names too, as a hard link gives it, is first made one of this name alone.
  if (path.empty() || !ReadyToAppend(ToPath(path))) return;
  file_.reset(std::fopen(ToPath(path).c_str(), "a"));
  if (!file_) return;
  std::FILE* out = file_.get();
  std::fprintf(out, "\nTime (s) calculating OD %lf\n", matrix_seconds);
  std::fprintf(out, from_facilities ? "\tTravelling from facility to demand points\n"
                                    : "\tTravelling from demand points to facilities\n");
  std::fprintf(out, "\tUnique origin count: %d, unique destination count: %d\n", static_cast<int>(origin_count),
               static_cast<int>(destination_count));
  std::fflush(out);
}

void LocationAllocationLog::WriteSolution(const LogSolution& solution) {
  if (!file_) return;
  std::FILE* out = file_.get();
  WriteProblemSize(out, solution);
  WriteMatrixEditing(out, solution);
  WriteSearchOutcome(out, solution);
  WriteHeuristicTimes(out, solution.statistics);
  WritePoolWork(out, solution.statistics);
  WriteInteractionLoad(out, solution);
  file_.reset();
}

}  // namespace kovu::la
