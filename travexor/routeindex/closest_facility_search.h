#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/framework/amount.h"
#include "travexor/routeindex/barrier_view.h"
#include "travexor/routeindex/search_frontier.h"

namespace kovu::RouteIndex {

/// An incident or a facility of the closest-facility search.
struct FacilitySearchLocation {
  ImpedanceUnits cutoff{kUnreached};  ///< The largest total kept for a route that starts or ends here.
  ImpedanceUnits offset;              ///< Added to every route of the location.
  uint32_t targetCount = 0;           ///< How many facilities an incident keeps.
  IndexLocation positions;
};

/// A facility kept for an incident.
struct FoundFacility {
  std::vector<uint32_t> edges;  ///< Index edges of the route in travel order, unpacked into edges of the network.
  ImpedanceUnits cost;          ///< With the offsets of both ends.
  uint32_t facility = 0;
};

/// The nearest facilities of every incident over the index, each with its route. Every facility has a search of its
/// own, kept for the whole run and taken only as far as some incident needs it; each incident's search starts afresh
/// and stops as soon as its kept facilities cannot improve. One object serves one run, on one thread.
class RouteIndexClosestFacilitySearch {
 public:
  RouteIndexClosestFacilitySearch(const RouteIndexBarrierView& view, const Memory_mapped_id_map& id_map);
  ~RouteIndexClosestFacilitySearch();
  RouteIndexClosestFacilitySearch(const RouteIndexClosestFacilitySearch&) = delete;
  RouteIndexClosestFacilitySearch& operator=(const RouteIndexClosestFacilitySearch&) = delete;

  /// One list per incident, cheapest first and of equal costs the facility that comes first. `along` tells that
  /// travel runs from the incidents to the facilities. A cancel ends the run with the lists of the incidents finished.
  void Run(std::span<const FacilitySearchLocation> incidents, std::span<const FacilitySearchLocation> facilities,
           bool along, uint32_t weight, std::vector<std::vector<FoundFacility>>& out);

  uint64_t IncidentSettledCount() const { return incident_settled_; }
  uint64_t FacilitySettledCount() const { return facility_settled_; }

 private:
  const RouteIndexBarrierView& view_;
  const Memory_mapped_id_map& id_map_;
  uint64_t incident_settled_ = 0;
  uint64_t facility_settled_ = 0;
};

}  // namespace kovu::RouteIndex
