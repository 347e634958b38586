#pragma once

// Locations on one element share their searches.

#include <span>
#include <vector>

#include "travexor/search/search_location.h"

namespace kovu::astar {

/// Pointers into a run's origins or destinations, in ascending order of position.
using LocationGroup = std::vector<const SearchLocation*>;

/// What, besides their element, the members of a group must have in common.
enum class GroupBy { kElement, kPlace, kPlaceAndAddedCost };

/// Junctions before edges, each by ID.
std::vector<LocationGroup> GroupLocations(std::span<const SearchLocation> locations, GroupBy rule);

/// Whether the members differ in position or in their sides.
bool IsMixed(const LocationGroup& group);

/// Of the members that allow a side, the one at its least fraction, or at its greatest. Null when none does.
const SearchLocation* Representative(const LocationGroup& group, EdgeDirection side, bool greatest);

/// The location with no side but that one, and no added cost.
SearchLocation OneSideOf(SearchLocation location, EdgeDirection side);

}  // namespace kovu::astar
