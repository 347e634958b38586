/*
 * Sorts locations so that those on one element lie side by side, then cuts the sequence into
 * groups under the chosen rule. The groups hold pointers into the caller's span, which must
 * outlive them, and the other functions rely on the sorted order.
 */
#include "travexor/search/engine/location_groups.h"

#include <algorithm>
#include <tuple>

namespace kovu::astar {
namespace {

auto ElementOf(const SearchLocation& location) { return std::tuple(location.ElementType, location.EID); }

auto PlaceOf(const SearchLocation& location) {
  return std::tuple(location.PercentAlong, !location.AlongAllowed, !location.AgainstAllowed);
}

bool BelongTogether(const SearchLocation& a, const SearchLocation& b, GroupBy rule) {
  return ElementOf(a) == ElementOf(b) && (rule == GroupBy::kElement || PlaceOf(a) == PlaceOf(b)) &&
         (rule != GroupBy::kPlaceAndAddedCost || a.AddedCost == b.AddedCost);
}

}  // namespace

std::vector<LocationGroup> GroupLocations(std::span<const SearchLocation> locations, GroupBy rule) {
  LocationGroup sorted;
  for (const SearchLocation& location : locations) sorted.push_back(&location);
  std::ranges::stable_sort(sorted, {}, [](const SearchLocation* location) {
    return std::tuple(ElementOf(*location), PlaceOf(*location), location->AddedCost);
  });
  std::vector<LocationGroup> groups;
  for (const SearchLocation* location : sorted) {
    // Comparing with the group's first member is enough, because the sort brings equals together
    // under each rule.
    if (groups.empty() || !BelongTogether(*groups.back().front(), *location, rule)) groups.emplace_back();
    groups.back().push_back(location);
  }
  return groups;
}

// The group must not be empty. Its members are sorted by place, so equal ends mean equal places
// throughout.
bool IsMixed(const LocationGroup& group) { return PlaceOf(*group.front()) != PlaceOf(*group.back()); }

const SearchLocation* Representative(const LocationGroup& group, EdgeDirection side, bool greatest) {
  // For members at 20 and 70, the greatest is 70 along the edge but 20 against it. Null when no
  // member allows the side.
  const bool last = greatest == (side == EdgeDirection::kAlong);
  const SearchLocation* found = nullptr;
  for (const SearchLocation* member : group) {
    if (member->Allows(side) && (last || !found)) found = member;
  }
  return found;
}

SearchLocation OneSideOf(SearchLocation location, EdgeDirection side) {
  location.AlongAllowed = side == EdgeDirection::kAlong;
  location.AgainstAllowed = side == EdgeDirection::kAgainst;
  location.AddedCost = ImpedanceUnits{};
  return location;
}

}  // namespace kovu::astar
