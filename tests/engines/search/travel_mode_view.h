/*
 * Builds a search view from a network and a travel mode, then turns places on its streets into
 * search locations through that same view.
 */
#pragma once

#include "engines/search/view.h"
#include "tests/support/streets/real_streets.h"

namespace kovu::test {

/// For the travel modes of the real networks, which all allow U-turns.
inline rz::tn::View ViewOf(const NetworkDataset& network, const TravelModeSettings& mode) {
  // A copy, so that the mode's parameters do not change the values the network shares.
  AttributeValues values = *network.SharedValues();
  values.SetParameterValues(mode.parameter_values);
  std::vector<int32_t> restrictions;
  for (const std::wstring& name : mode.restrictions) restrictions.push_back(network.schema().Attribute(name).id);
  return rz::tn::View(values, rz::tn::Backtrack_policy::everywhere, restrictions);
}

// Locations keep the order of the places, one each. The view's schema must have a Streets source.
inline std::vector<rz::Search_location> LocationsOf(const rz::tn::View& view, std::span<const RealPlace> places) {
  const int32_t streets = view.values().schema().FindSource(L"Streets")->id;
  std::vector<rz::Search_location> locations;
  for (const RealPlace& place : places) locations.push_back({view.locate({streets, place.street_oid, place.position})});
  return locations;
}

}  // namespace kovu::test
