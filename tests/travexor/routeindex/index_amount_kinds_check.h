// Compiled by itself: as it stands it must compile, and with each MUST_NOT_COMPILE_... defined it must not. These are
// the ways in which a solver hands the route index's searches a cutoff or an added cost, and reads back a cost.

#include "travexor/routeindex/closest_facility_search.h"
#include "travexor/routeindex/od_search.h"
#include "travexor/routeindex/point_to_point_search.h"

namespace kovu::RouteIndex::compile_check {

inline void AsksTheIndex(FacilitySearchLocation& incident, ODSearchLocation& origin, const FoundFacility& found,
                         RouteIndexSearchSpace& search, const IndexLocation& from, const IndexLocation& to) {
  incident.cutoff = ImpedanceUnits{30};
  incident.offset = ImpedanceUnits{2};
  origin.cutoff = ImpedanceUnits{30};
  const ImpedanceUnits total = found.cost + search.Query(from, to, 0);
  (void)total;

#ifdef MUST_NOT_COMPILE_CutoffAsPlainNumber
  origin.cutoff = 30;
#endif
#ifdef MUST_NOT_COMPILE_OffsetAsMinutes
  incident.offset = Minutes{2};
#endif
#ifdef MUST_NOT_COMPILE_CostAsPlainNumber
  const double cost = found.cost;
#endif
#ifdef MUST_NOT_COMPILE_QueryAsMeters
  const Meters length = search.Query(from, to, 0);
#endif
}

}  // namespace kovu::RouteIndex::compile_check
