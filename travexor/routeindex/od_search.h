#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/framework/amount.h"
#include "travexor/routeindex/barrier_view.h"
#include "travexor/routeindex/search_frontier.h"

namespace kovu::RouteIndex {

/// An origin or a destination of the many-to-many search.
struct ODSearchLocation {
  ImpedanceUnits cutoff{kUnreached};  ///< The largest impedance kept for an origin.
  uint32_t targetCount = 0;           ///< How many destinations an origin keeps; 0 skips it.
  IndexLocation positions;
};

/// The least impedance over the index between every origin and every destination, with up to two attributes
/// accumulated along the same paths. Searches backward from the destinations leave records on the edges they settle;
/// one forward search per origin meets them. The backward work is kept for all origins, and each origin stops as soon
/// as none of its kept destinations can still improve.
class RouteIndexODSearch {
 public:
  RouteIndexODSearch(const RouteIndexBarrierView& view, const Memory_mapped_id_map& id_map);
  ~RouteIndexODSearch();

  /// Fills one matrix per weight id, at most three, the impedance first; the matrices must have one row per origin
  /// and one column per destination, every cell kUnreached. A destination that an origin does not keep has kUnreached
  /// in matrix 0, and the other matrices count only where it is finite. The destinations' searches are expanded up to
  /// `radius` before the first origin; 0 leaves that out. A cancelled search leaves what it has found.
  void Run(std::span<const ODSearchLocation> origins, std::span<const ODSearchLocation> destinations,
           std::span<const uint32_t> weightIds, CostMatrixSet& matrices, ImpedanceUnits radius);

  /// Entries settled so far by both directions.
  uint64_t SettledCount() const { return settled_; }

 private:
  const RouteIndexBarrierView& view_;
  const Memory_mapped_id_map& id_map_;
  uint64_t settled_ = 0;
};

}  // namespace kovu::RouteIndex
