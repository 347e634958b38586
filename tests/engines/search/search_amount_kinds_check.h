// Compiled by itself: as it stands it must compile, and with each MUST_NOT_COMPILE_... defined it must not. These are
// the ways in which a solver hands the search engine a time, a cutoff or an added cost, and reads back a cost.

#include "engines/search/od_search.h"
#include "engines/search/sa_search.h"
#include "engines/search/search_time.h"
#include "engines/search/traversal_result.h"

namespace kovu::rz::compile_check {

inline void GivesATime(const Traversal_result& leg) {
  const Search_time nine = Search_time::depart_at(TimeOfDay{45000.375});
  const TimeOfDay later = nine.at(Days{0.5});
  const ImpedanceUnits cost = leg.cost + ImpedanceUnits{3};
  (void)later;
  (void)cost;

#ifdef MUST_NOT_COMPILE_TimeAsPlainNumber
  Search_time::depart_at(45000.375);
#endif
#ifdef MUST_NOT_COMPILE_TimeAsDuration
  Search_time::arrive_by(Days{0.5});
#endif
#ifdef MUST_NOT_COMPILE_TravelInImpedanceUnits
  nine.at(leg.cost);
#endif
#ifdef MUST_NOT_COMPILE_CostAsMinutes
  const Minutes minutes = leg.cost;
#endif
}

inline void LimitsAPlace(Search_location& place, const Od_matrices& found) {
  place.cutoff = ImpedanceUnits{30};
  place.added_cost = ImpedanceUnits{2};
  const std::optional<ImpedanceUnits> cost = found.impedance.get_value(0, 0);
  const std::optional<AttributeUnits> total = found.accumulated.at(0).get_value(0, 0);
  (void)cost;
  (void)total;

#ifdef MUST_NOT_COMPILE_CutoffAsPlainNumber
  place.cutoff = 30;
#endif
#ifdef MUST_NOT_COMPILE_AddedCostAsMinutes
  place.added_cost = Minutes{2};
#endif
#ifdef MUST_NOT_COMPILE_MatrixValueAsPlainNumber
  const double value = *found.impedance.get_value(0, 0);
#endif
#ifdef MUST_NOT_COMPILE_AccumulatedAsImpedance
  const std::optional<ImpedanceUnits> value = found.accumulated.at(0).get_value(0, 0);
#endif
#ifdef MUST_NOT_COMPILE_ImpedancePlusAccumulated
  *cost + *total;
#endif
}

inline void ReachesWithin(Sa_search& search, std::span<const Search_location> facilities) {
  const std::vector<ServiceAreaEdge> parts = search.run(facilities, ImpedanceUnits{10});
  (void)parts;

#ifdef MUST_NOT_COMPILE_LimitAsPlainNumber
  search.run(facilities, 10);
#endif
#ifdef MUST_NOT_COMPILE_PartCostAsMeters
  const Meters reached = parts.at(0).to_cost;
#endif
}

}  // namespace kovu::rz::compile_check
