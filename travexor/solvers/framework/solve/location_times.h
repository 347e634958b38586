#pragma once

#include <span>
#include <string_view>

#include "travexor/search/location_record.h"

// The time zones of locations. On a network without time zones every conversion gives the time back as it is.

namespace kovu {

class NetworkDataset;
class Table;

/// 0 for none.
int32_t QueryLocationTimeZone(const NetworkDataset& network, const LocationRecord& location);

/// From the location's own time to UTC, and back. The class's name is for the error.
double ConvertLocationTime(const NetworkDataset& network, std::wstring_view class_name, const LocationRecord& location,
                           double local);
double ConvertLocationTimeBack(const NetworkDataset& network, std::wstring_view class_name,
                               const LocationRecord& location, double utc);

/// The zone of the locations where all of them keep the same clocks in the year of `date` and every later one, or -1.
/// Zones whose rule changed in that year or later are not compared.
int32_t FindCommonTimeZoneID(const NetworkDataset& network, std::span<const LocationRecord> locations, double date);

/// Whether a local date and time is the same moment at all of them. False when there are none.
bool LocationsShareTimeZone(const NetworkDataset& network, std::span<const LocationRecord> locations, double local);

/// To UTC, from the time of the class's first located row. Throws E_FAIL when there is none.
double ConvertTimeAtFirstLocation(const NetworkDataset& network, Table& table, double local);

}  // namespace kovu
