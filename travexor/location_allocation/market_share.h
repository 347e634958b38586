#pragma once

#include <cstdint>
#include <vector>

#include "travexor/location_allocation/heuristic_progress.h"
#include "travexor/location_allocation/heuristic_statistics.h"
#include "travexor/location_allocation/model.h"

namespace kovu {
class TrackCancel;
}

namespace kovu::location_allocation {

/// The share of one demand point's weight that one chosen facility captures.
struct MarketShareAllocation {
  int32_t facility;
  int32_t demand;
  double captured;
};

struct MarketShareResult {
  /// The chosen facilities, competitors and required ones included.
  std::vector<int32_t> facilities;
  double captured = 0.0;
  /// Percent of the total demand weight.
  double share = 0.0;
  std::vector<MarketShareAllocation> allocations;
};

/// Maximize market share locates the problem's number of facilities; target market share the fewest whose captured
/// weight reaches the target share. Demand is shared with the competitors by the gravity model: a demand point goes to
/// the chosen facilities in the ratio of their attraction to all attraction.
MarketShareResult RunMarketShareHeuristic(Model& model, TrackCancel* track_cancel, const HeuristicProgress& progress,
                                          int32_t iterations, HeuristicStatistics& statistics);

/// The weight captured of `weight` with own attraction `own` against the competitors' `competing`.
double Captured(double own, double competing, double weight);

}  // namespace kovu::location_allocation
