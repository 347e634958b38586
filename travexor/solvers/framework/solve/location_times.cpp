/*
 * Converts dates between the local time of a location and UTC, and tells whether several locations
 * keep the same time. Everything starts from QueryLocationTimeZone, which gives the zone of a
 * record's element, so records need an element before they come here. ConvertTimeAtFirstLocation
 * makes sure of that itself, reading the records from a table.
 */
#include "travexor/solvers/framework/solve/location_times.h"

#include <algorithm>
#include <ranges>
#include <vector>

#include "platform/com/ole_date.h"
#include "platform/framework/time_zone.h"
#include "platform/network/network_dataset.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/messages.h"
#include "travexor/solvers/framework/solve/location_status.h"

namespace kovu {
namespace {

// The member pointer picks the direction, so both conversions share one error, which names the
// class and the object. The zone is looked up outside the try block, and errors from that pass
// through unchanged.
double Convert(double (AttributeValues::*convert)(int32_t, double) const, const NetworkDataset& network,
               std::wstring_view class_name, const LocationRecord& location, double time) {
  const int32_t zone = QueryLocationTimeZone(network, location);
  try {
    return (network.values().*convert)(zone, time);
  } catch (const HrException&) {
    throw HrException(solver_error::kTimeZoneConversion,
                      Message::TimeZoneConversionFailed(class_name, location.object_id));
  }
}

}  // namespace

int32_t QueryLocationTimeZone(const NetworkDataset& network, const LocationRecord& location) {
  if (network.schema().time_zone_attribute.empty()) return 0;
  if (!location.IsOnEdge()) return network.values().TimeZoneOf(network.JunctionById(location.element_id));
  // The zone is asked for in a direction the location allows, along the edge if both are open.
  const EdgeDirection direction = location.along ? EdgeDirection::kAlong : EdgeDirection::kAgainst;
  return network.values().TimeZoneOf(network.EdgeById(location.element_id, direction));
}

double ConvertLocationTime(const NetworkDataset& network, std::wstring_view class_name, const LocationRecord& location,
                           double local) {
  return Convert(&AttributeValues::LocalToUtc, network, class_name, location, local);
}

double ConvertLocationTimeBack(const NetworkDataset& network, std::wstring_view class_name,
                               const LocationRecord& location, double utc) {
  return Convert(&AttributeValues::UtcToLocal, network, class_name, location, utc);
}

int32_t FindCommonTimeZoneID(const NetworkDataset& network, std::span<const LocationRecord> locations, double date) {
  std::vector<int32_t> zones;
  for (const LocationRecord& location : locations) {
    const int32_t zone = QueryLocationTimeZone(network, location);
    // Keeps the order of first appearance, so the zone returned at the end is that of the first
    // location.
    if (std::ranges::find(zones, zone) == zones.end()) zones.push_back(zone);
  }
  if (zones.empty()) return -1;
  // A single zone agrees with itself, so its rule is not looked at, however irregular.
  if (zones.size() == 1) return zones.front();
  const int year = OleDate{date}.ToCivil().year;
  const TimeZoneRule first = network.values().RuleOfZone(zones.front());
  // For a date in 2024, a rule last irregular in 2023 can be compared, one irregular in 2024
  // cannot.
  if (first.last_irregular_year >= year) return -1;
  for (const int32_t zone : zones | std::views::drop(1)) {
    const TimeZoneRule rule = network.values().RuleOfZone(zone);
    if (rule.last_irregular_year >= year || rule.standard_offset_minutes != first.standard_offset_minutes ||
        rule.daylight_saving_minutes != first.daylight_saving_minutes || rule.to_standard != first.to_standard ||
        rule.to_daylight != first.to_daylight) {
      return -1;
    }
  }
  return zones.front();
}

bool LocationsShareTimeZone(const NetworkDataset& network, std::span<const LocationRecord> locations, double local) {
  std::set<int32_t> zones;
  for (const LocationRecord& location : locations) zones.insert(QueryLocationTimeZone(network, location));
  std::set<double> moments;
  // Compares moments and not rules: noon at UTC+1 and UTC+2 gives 11:00 and 10:00, hence false,
  // while different zones that agree on this date give true.
  for (const int32_t zone : zones) moments.insert(network.values().LocalToUtc(zone, local));
  return moments.size() == 1;
}

double ConvertTimeAtFirstLocation(const NetworkDataset& network, Table& table, double local) {
  const LocationReader reader(network, table);
  for (const Row& row : table.Search()) {
    const std::optional<LocationRecord> location = reader.Read(row);
    // The first located row ends the search even without an element; no zone can be found for it
    // then, and the time comes back as it is.
    if (location)
      return location->HasElement() ? ConvertLocationTime(network, table.AliasName(), *location, local) : local;
  }
  throw HrException(E_FAIL, Message::TooFewValidLocations(0, table.AliasName(), 1));
}

}  // namespace kovu
