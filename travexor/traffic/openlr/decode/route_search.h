#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "travexor/traffic/openlr/decode/network_line.h"

namespace kovu::openlr {

class DataAccess;

/// Where a route between two candidate lines ends.
enum class RouteGoal {
  kThroughTarget,  ///< With the target line itself.
  kAtTargetStart,  ///< On a line that arrives where the target line starts, from another edge than the target's.
};

/// The shortest sequence of lines from a start line to a target, by A* over directed lines, bounded in length and in
/// road class, with no U-turn onto the edge just travelled. Costs are whole metres and count the whole start line.
class RouteSearch {
 public:
  enum class Status { kFound = 0, kNotFound = 1, kRepeatsLine = 2 };

  explicit RouteSearch(std::shared_ptr<DataAccess> access) : access_(std::move(access)) {}

  Status Run(const Line& start, const Line& target, int32_t max_distance_m, int32_t max_road_class, RouteGoal goal);

  /// From the start line to the last line, in travel order; empty unless found.
  const std::vector<Line>& path() const { return path_; }
  /// -1 unless found.
  int32_t path_cost() const { return path_cost_; }

 private:
  std::shared_ptr<DataAccess> access_;
  std::vector<Line> path_;
  int32_t path_cost_ = -1;
};

}  // namespace kovu::openlr
