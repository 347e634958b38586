#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/framework/keywords.h"

// The names under which the server's values write enumerated settings to XML and JSON ("kovuRZUMiles" rather than 5).
// Clients and stored documents rely on every word.
namespace kovu {

using EnumerationName = Keyword<int32_t>;
using EnumerationNames = std::span<const EnumerationName>;

/// What a name that no row has reads as. Readers store it as it is; applying it is refused later.
inline constexpr int32_t kUnlistedName = static_cast<int32_t>(0x80004005);

extern const EnumerationNames kServerUTurnPolicyNames;
extern const EnumerationNames kServerUnitsNames;
extern const EnumerationNames kServerOutputLineNames;
extern const EnumerationNames kServerTravelDirectionNames;
extern const EnumerationNames kServerDirectionsOutputTypeNames;
extern const EnumerationNames kServerTimeOfDayUsageNames;
extern const EnumerationNames kServerTrafficSupportNames;
/// Linear units by the words of distances and tolerances, such as "kovuMeters"; those above are of attributes.
extern const EnumerationNames kServerLinearUnitsNames;
extern const EnumerationNames kServerOutputPolygonNames;
extern const EnumerationNames kServerODOutputTypeNames;
extern const EnumerationNames kServerNetworkStateNames;
extern const EnumerationNames kServerAttributeDataTypeNames;
extern const EnumerationNames kServerAttributeUsageNames;
extern const EnumerationNames kServerElementTypeNames;
extern const EnumerationNames kServerSourceTypeNames;

/// The number of the name, without regard to case; kUnlistedName for an empty or unlisted one.
int32_t ValueOfName(EnumerationNames names, std::wstring_view name);
/// The name of the number; empty when no row has it.
std::wstring_view NameOfValue(EnumerationNames names, int32_t value);

inline int32_t UTurnPolicyFromName(std::wstring_view name) { return ValueOfName(kServerUTurnPolicyNames, name); }
inline int32_t UnitsFromName(std::wstring_view name) { return ValueOfName(kServerUnitsNames, name); }
inline int32_t OutputLineFromName(std::wstring_view name) { return ValueOfName(kServerOutputLineNames, name); }
inline int32_t TravelDirectionFromName(std::wstring_view name) {
  return ValueOfName(kServerTravelDirectionNames, name);
}
inline int32_t DirectionsOutputTypeFromName(std::wstring_view name) {
  return ValueOfName(kServerDirectionsOutputTypeNames, name);
}
inline int32_t TimeOfDayUsageFromName(std::wstring_view name) { return ValueOfName(kServerTimeOfDayUsageNames, name); }
inline int32_t TrafficSupportFromName(std::wstring_view name) { return ValueOfName(kServerTrafficSupportNames, name); }

}  // namespace kovu
