// Compiled by itself: as it stands it must compile, and with each MUST_NOT_COMPILE_... defined it must not. These are
// the ways in which a solver hands the classic search a cutoff, an added cost or a time, and reads back a cost.

#include "travexor/search/multi_astar_search.h"

namespace kovu::compile_check {

inline void AsksTheClassicSearch(SearchLocation& place, SearchRequest& request, const MultiAStarSearch& search) {
  place.Cutoff = ImpedanceUnits{30};
  place.AddedCost = ImpedanceUnits{2};
  request.StartTime = TimeOfDay{46000.375};
  const ImpedanceUnits cost = search.PairCost(0, 0);
  (void)cost;

#ifdef MUST_NOT_COMPILE_CutoffAsPlainNumber
  place.Cutoff = 30;
#endif
#ifdef MUST_NOT_COMPILE_AddedCostAsMeters
  place.AddedCost = Meters{2};
#endif
#ifdef MUST_NOT_COMPILE_StartAsPlainNumber
  request.StartTime = 46000.375;
#endif
#ifdef MUST_NOT_COMPILE_StartAsDuration
  request.StartTime = Days{0.5};
#endif
#ifdef MUST_NOT_COMPILE_PairCostAsPlainNumber
  const double plain = search.PairCost(0, 0);
#endif
}

}  // namespace kovu::compile_check
