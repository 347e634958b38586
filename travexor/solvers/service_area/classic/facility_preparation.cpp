/*
 * Reads facility names by object ID and sizes the progress bar ahead of the classic search.
 */
#include "travexor/solvers/service_area/classic/facility_preparation.h"

#include "travexor/solvers/framework/solve/location_status.h"

namespace kovu::sa {

std::unordered_map<int32_t, std::wstring> ReadFacilityNames(Table& facilities) {
  std::unordered_map<int32_t, std::wstring> names;
  for (const Row& row : facilities.Search()) names[row.Id32()] = LocationName(row);
  return names;
}

void SetupProgressor(DetachedProgressor& progressor, size_t facility_count, bool each_alone) {
  // Three facilities make 6 steps when each is searched alone, 2 when searched together.
  progressor->Start(static_cast<int64_t>(each_alone ? 2 * facility_count : 2));
}

}  // namespace kovu::sa
