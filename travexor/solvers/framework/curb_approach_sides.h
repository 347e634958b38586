#pragma once

#include <limits>
#include <span>

#include "travexor/interfaces/enums.h"

namespace kovu {

/// One stop of a run whose order is fixed. Times and costs are in the units of the impedance.
///
/// Side A is the left side, or the only side of a stop that may be visited from either; side B is the right side.
struct SideTableEntry {
  /// An end or a limit that is open.
  static constexpr double kUnlimited = std::numeric_limits<float>::max();
  static constexpr double kNoTransition = -1;

  struct Window {
    double start = 0;
    double end = kUnlimited;
    double limit = kUnlimited;  ///< The latest arrival that is still accepted.
  };

  CurbApproach curb_approach = CurbApproach::kEitherSide;
  /// The answer, kRightSide or kLeftSide, for a stop that allows no U-turn.
  CurbApproach chosen_side = CurbApproach::kEitherSide;
  int window_count = 0;
  Window windows[2];
  /// From each side of this stop to each side of the next, this stop's service included; negative where there is no
  /// way. What follows the last entry counts as side A.
  double a_to_a = kNoTransition;
  double a_to_b = kNoTransition;
  double b_to_a = kNoTransition;
  double b_to_b = kNoTransition;
};

/// Chooses the sides that make the sum of travel, waiting and `lateness_factor` times the lateness least; the left side
/// wins a tie. `earliest_start` is negative when the run may start at any time. False, with nothing written, when no
/// choice is feasible.
bool ResolveCurbApproachOrders(double lateness_factor, double earliest_start, double latest_start,
                               std::span<SideTableEntry> entries);

}  // namespace kovu
