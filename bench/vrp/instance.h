#pragma once

#include <filesystem>
#include <vector>

#include "travexor/vrp/model/point.h"
#include "travexor/vrp/model/tolerance.h"

namespace kovu::bench {

/// A published routing problem in the plane. Travel time equals distance.
struct Instance {
  enum class Format { kSolomon, kTsplib };

  struct Site {
    int number = 0;  ///< As in the file.
    VRP::Point location;
    double demand = 0;
    double ready_time = -VRP::kInfinity;
    double due_time = VRP::kInfinity;
    double service_time = 0;
  };

  /// TSPLIB rounds every leg to the nearest integer.
  double Distance(const Site& a, const Site& b) const;

  Format format = Format::kTsplib;
  int vehicle_count = 1;
  double capacity = 0;
  std::vector<Site> sites;  ///< The first is the depot.
};

/// Reads a Solomon file or a TSPLIB file of type EUC_2D; throws std::runtime_error for anything else.
Instance ReadInstance(const std::filesystem::path& path);

}  // namespace kovu::bench
