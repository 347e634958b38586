#pragma once

// How the engine's work on a matrix is divided. The engine has one exact algorithm, so a stage's code only decides into
// how many jobs the stage is cut.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace kovu::od {

inline constexpr int32_t kMostJobs = 8;
inline constexpr int32_t kNoGenerationLevel = std::numeric_limits<int32_t>::max();

/// What the plan depends on.
struct MatrixProblem {
  int64_t origin_count = 0;
  int64_t destination_count = 0;
  int32_t thread_count = 1;
  int32_t split_count = 0;
  bool uses_time = false;
  bool uses_hierarchy = false;
  bool has_generated_hierarchy = false;
  /// The lowest level for which the impedance's hierarchy was generated.
  int32_t generation_level = kNoGenerationLevel;
  /// The longest side of the origins' extent.
  double extent_meters = 0;
  /// The setting "GHODSolverAlgo".
  std::wstring requested_code;
};

/// The pairs of a stage, where "first" means as many as the split count.
enum class StagePairs { kAll, kFromFirstOrigins, kToFirstDestinations, kFromOtherOrigins };

struct SearchStage {
  std::wstring code;
  int32_t job_count = 1;
  StagePairs pairs = StagePairs::kAll;

  bool operator==(const SearchStage&) const = default;
};

/// At least one. Together they cover all pairs.
std::vector<SearchStage> BuildRuntimeSearchStages(const MatrixProblem& problem);

}  // namespace kovu::od
