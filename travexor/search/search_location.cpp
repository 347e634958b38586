/*
 * Converts location records into the form the search takes, one by one and in the same order.
 */
#include "travexor/search/search_location.h"

namespace kovu {

SearchLocation ToSearchLocation(const LocationRecord& record) {
  // Off an edge, both directions are allowed and the position is 0, whatever the record's own
  // fields hold. On an edge, its flags and position are taken as they are.
  return {.AlongAllowed = record.along || !record.IsOnEdge(),
          .AgainstAllowed = record.against || !record.IsOnEdge(),
          .LocationID = static_cast<uint32_t>(record.object_id),
          .TargetCount = record.target_count,
          .ElementType = record.element_type,
          .EID = record.element_id,
          .X = record.x,
          .Y = record.y,
          .PercentAlong = record.IsOnEdge() ? record.position : 0,
          .Cutoff = ImpedanceUnits{record.cutoff},
          .AddedCost = ImpedanceUnits{record.added_cost}};
}

std::vector<SearchLocation> ToSearchLocations(std::span<const LocationRecord> records) {
  std::vector<SearchLocation> locations;
  locations.reserve(records.size());
  for (const LocationRecord& record : records) locations.push_back(ToSearchLocation(record));
  return locations;
}

}  // namespace kovu
