#pragma once

// What the polygon paths and the line pass of the classic solve share before they search.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/framework/track_cancel.h"
#include "platform/store/table.h"

namespace kovu::sa {

/// The name of every row of the facilities' class, by its object ID; "Unnamed (ObjectID = 7)" for a row without one.
/// Throws kIdTooLarge for an object ID beyond 32 bits.
std::unordered_map<int32_t, std::wstring> ReadFacilityNames(Table& facilities);

/// Starts the progressor of a solve that searches `facility_count` facilities: two steps for each, its search and its
/// rows, where each is searched alone, else two in all.
void SetupProgressor(DetachedProgressor& progressor, size_t facility_count, bool each_alone);

}  // namespace kovu::sa
