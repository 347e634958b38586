#include "travexor/solvers/framework/solve/location_times.h"

#include "platform/network/network_dataset.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/messages.h"
#include "travexor/solvers/framework/solve/location_status.h"

namespace kovu {
namespace {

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

bool LocationsShareTimeZone(const NetworkDataset& network, std::span<const LocationRecord> locations, double local) {
  std::set<int32_t> zones;
  for (const LocationRecord& location : locations) zones.insert(QueryLocationTimeZone(network, location));
  std::set<double> moments;
  for (const int32_t zone : zones) moments.insert(network.values().LocalToUtc(zone, local));
  return moments.size() == 1;
}

double ConvertTimeAtFirstLocation(const NetworkDataset& network, Table& table, double local) {
  const LocationReader reader(network, table);
  for (const Row& row : table.Search()) {
    const std::optional<LocationRecord> location = reader.Read(row);
    if (location)
      return location->HasElement() ? ConvertLocationTime(network, table.AliasName(), *location, local) : local;
  }
  throw HrException(E_FAIL, Message::TooFewValidLocations(0, table.AliasName(), 1));
}

}  // namespace kovu
