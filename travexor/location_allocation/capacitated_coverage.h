#pragma once

#include <cstdint>
#include <vector>

#include "travexor/location_allocation/capacitated_coverage_search.h"
#include "travexor/location_allocation/heuristic_progress.h"
#include "travexor/location_allocation/model.h"

namespace kovu {
class TrackCancel;
}

namespace kovu::location_allocation {

struct CapacitatedCoverageResult {
  /// Ascending.
  std::vector<int32_t> facilities;
  /// One per demand point.
  std::vector<CoverageAllocation> allocations;
  CoverageTotals totals;
};

/// Chooses the problem's number of facilities so that the most demand weight is covered within the facilities'
/// capacities, and among equal coverage the least weighted impedance; each demand point goes whole to one facility
/// that covers it. A multi-start search from greedy randomised selections over a ranking of the facilities.
CapacitatedCoverageResult SolveMaximizeCapacitatedCoverage(const Model& model, TrackCancel* track_cancel,
                                                           const HeuristicProgress& progress, int32_t iterations);

}  // namespace kovu::location_allocation
