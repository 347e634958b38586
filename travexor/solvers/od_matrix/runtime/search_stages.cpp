/*
 * Plans a matrix search as stages, each with a code, a number of jobs and the pairs it covers.
 * Without a split, or with time of day, one stage covers all pairs, and its code is the requested
 * one if that suits the problem. With a split the requested code is not consulted.
 */
#include "travexor/solvers/od_matrix/runtime/search_stages.h"

#include <algorithm>

#include "travexor/base/mile_distances.h"

namespace kovu::od {
namespace {

bool IsSinglePair(const MatrixProblem& problem) { return problem.origin_count == 1 && problem.destination_count == 1; }

bool CanHonourRequest(const MatrixProblem& problem) {
  const std::wstring& code = problem.requested_code;
  if (problem.uses_time) return code == L"RT" || code == L"CF";
  if (code == L"BI") return problem.uses_hierarchy && (IsSinglePair(problem) || problem.generation_level == 1);
  return !code.empty();
}

/// Whether many locations lie in a small area.
bool IsDense(const MatrixProblem& problem) {
  constexpr double kMostMiles = 200;
  constexpr int64_t kManyPairs = 1'000'000;
  constexpr double kManyLocations = 200;
  constexpr double kManyPerMile = 10;
  const double miles = problem.extent_meters / kMileMeters;
  const auto fewer = static_cast<double>(std::min(problem.origin_count, problem.destination_count));
  // 300 origins and 400 destinations within 20 miles are dense: 120,000 pairs are too few, but 300
  // exceeds 200 and is at least 10 * 20.
  return miles < kMostMiles && (problem.origin_count * problem.destination_count > kManyPairs ||
                                (fewer > kManyLocations && fewer >= kManyPerMile * miles));
}

std::wstring ChooseRuntimeODAlgorithm(const MatrixProblem& problem) {
  if (CanHonourRequest(problem)) return problem.requested_code;
  if (!problem.uses_hierarchy) return L"2P";
  if (IsSinglePair(problem)) return L"RT";
  if (problem.uses_time) return L"CF";
  return problem.generation_level == 1 && IsDense(problem) ? L"BI" : L"2P";
}

}  // namespace

std::vector<SearchStage> BuildRuntimeSearchStages(const MatrixProblem& problem) {
  const int32_t threads = problem.thread_count;
  const int32_t jobs = std::min(threads, kMostJobs);
  if (problem.split_count <= 0 || problem.uses_time) {
    const std::wstring code = ChooseRuntimeODAlgorithm(problem);
    return {{code, code == L"BI" ? std::min(threads, 2) : jobs}};
  }
  // Later stages reach the first destinations again, so a pair can be found twice; the rows are
  // therefore stored as possibly overlapping.
  const SearchStage to_depots{L"R2P", 1, StagePairs::kToFirstDestinations};
  if (problem.uses_hierarchy && problem.has_generated_hierarchy) {
    return {to_depots,
            {L"2P", 1, StagePairs::kFromFirstOrigins},
            {L"BI", threads >= 4 ? 2 : 1, StagePairs::kFromOtherOrigins}};
  }
  // 16 threads give 64 jobs without a hierarchy, but 8 with one.
  return {to_depots, {L"2P", problem.uses_hierarchy ? jobs : 4 * threads}};
}

}  // namespace kovu::od
