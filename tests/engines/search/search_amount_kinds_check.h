// Compiled by itself: as it stands it must compile, and with each MUST_NOT_COMPILE_... defined it must not. These are
// the ways in which a solver hands the search engine a time, and reads back a cost.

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

}  // namespace kovu::rz::compile_check
