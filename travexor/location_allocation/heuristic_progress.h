#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kovu {
class StepProgressor;
}

namespace kovu::location_allocation {

/// The display names of the classes that the progress texts speak of.
struct ProgressNames {
  std::wstring facilities;
  std::wstring demand_points;
};

/// What a heuristic shows on the solve's progressor while it runs: a text and a range of steps for each search it
/// starts. A driver steps it itself, or hands `progressor()` to the one search that steps it for every iteration.
/// Without a progressor nothing is shown.
class HeuristicProgress {
 public:
  HeuristicProgress() = default;
  HeuristicProgress(StepProgressor* progressor, ProgressNames names);

  /// Locating a given number of facilities.
  void Locating(int64_t steps) const;
  /// The bisection over the number of facilities.
  void Estimating(int64_t steps) const;
  /// One search of the refinement that follows the bisection; passes count from 1.
  void Refining(int32_t pass, int64_t steps) const;
  void Step() const;

  /// Null when nothing is shown.
  StepProgressor* progressor() const { return progressor_; }

 private:
  void Start(std::wstring_view message, int64_t steps) const;

  StepProgressor* progressor_ = nullptr;
  ProgressNames names_;
};

/// The steps of a bisection over `count` facility counts.
int64_t BisectionSteps(int32_t count);

}  // namespace kovu::location_allocation
