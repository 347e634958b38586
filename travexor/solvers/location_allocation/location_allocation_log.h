#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "travexor/interfaces/enums/location_allocation.h"
#include "travexor/location_allocation/heuristic_statistics.h"

// The solver's own log: a text file named in the user's settings, to which every solve appends the size of its
// problem, its cutoffs and transformation, its objective and what its heuristic did.

namespace kovu::la {

/// What a solve tells the log once its heuristic has ended.
struct LogSolution {
  int32_t facility_count = 0;
  int32_t demand_count = 0;
  int32_t required_count = 0;
  int32_t competitor_count = 0;
  int32_t group_count = 0;
  double penalty_factor = 0.0;
  /// Empty when the impedance's unit is not known: then the line of cutoffs is left out.
  std::string cutoff_units;
  /// The largest double when there is no default cutoff.
  double default_cutoff = 0.0;
  double largest_demand_cutoff = 0.0;
  double build_seconds = 0.0;
  ImpedanceTransformation transformation = ImpedanceTransformation::kLinear;
  double transformation_parameter = 0.0;
  LocationAllocationProblemType problem_type = LocationAllocationProblemType::kMinimizeWeightedImpedance;
  double objective = 0.0;
  int32_t iterations = 0;
  location_allocation::HeuristicStatistics statistics;
};

/// One per solver. A solve that fails between the two calls leaves its first lines; the next solve closes them.
class LocationAllocationLog {
 public:
  /// Closes what an earlier solve left open; then, when the settings "WriteLog" and "LogFile" ask for a log, opens the
  /// file to append to and writes the time of the cost matrix and its size. A file that cannot be opened is no log.
  void Open(double matrix_seconds, bool from_facilities, int64_t origin_count, int64_t destination_count);
  /// Writes the rest of the block and closes the file; nothing without an open log.
  void WriteSolution(const LogSolution& solution);

  bool IsOpen() const { return file_ != nullptr; }

 private:
  struct Close {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Close> file_;
};

}  // namespace kovu::la
