/*
 * Gathers the new place of each stop while the routes are solved and writes them into the stops
 * table in one pass; stops that no tour placed continue the numbering of their route.
 */
#include "travexor/solvers/route/sequence/sequence_table.h"

#include "travexor/schema/field_names.h"

namespace kovu::route {

std::wstring SequenceTable::KeyOf(std::wstring_view route_name) const {
  return job_.start_times().case_sensitive ? std::wstring(route_name) : ToUpper(route_name);
}

void SequenceTable::NoteSolved(const RouteRequest& route) {
  last_numbers_.try_emplace(KeyOf(route.name), static_cast<int32_t>(route.stops.size()));
}

void SequenceTable::Write() {
  Table& stops = job_.stops();
  const int sequence_field = stops.FieldIndex(kSequenceField);
  const int name_field = stops.FindField(kRouteNameField);
  for (Row& row : stops.Update()) {
    if (const auto place = places_.find(row.Id32()); place != places_.end()) {
      if (!place->second.reached) WriteLocationStatus(row, LocationStatus::kNotReached);
      row.Set(sequence_field, place->second.sequence);
    } else {
      // A stop of no tour is numbered on in its route, named whole as the stops were grouped.
      const auto last = last_numbers_.find(name_field < 0 ? L"" : KeyOf(row.Text(name_field)));
      // Rows whose route was not solved are left unchanged. After a solved route of 5 stops, its
      // first leftover row gets 6 and the next 7.
      if (last == last_numbers_.end()) continue;
      row.Set(sequence_field, ++last->second);
    }
    row.Store();
  }
}

}  // namespace kovu::route
