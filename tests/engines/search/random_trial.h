#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "engines/search/search_location.h"
#include "engines/search/view.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/rules_on_network.h"

// What the tests on random networks share: places drawn on them, in the engine's terms, the view of their rules, and
// the plain Dijkstra's answer.
namespace kovu::test {

/// Places, often on the street of the one before, and at times on its very spot.
inline std::vector<MapPlace> RandomPlacesOnStreets(std::mt19937& random, const StreetMap& map, int count) {
  std::vector<MapPlace> places;
  for (int i = 0; i < count; ++i) {
    MapPlace place = RandomPlace(random, map);
    if (i > 0 && random() % 3 == 0 && place.street >= 0 && places.back().street >= 0) {
      place.street = places.back().street;
      if (random() % 2) place.position = places.back().position;
    }
    places.push_back(place);
  }
  return places;
}

inline rz::Search_location SearchLocationOf(const TestNetwork& town, const MapPlace& place) {
  if (place.node >= 0) return {{.junction = town.JunctionOf(place.node).index()}};
  const Edge edge = town.EdgeOf(place);
  const rz::Curb_approach one_side = place.along ? rz::Curb_approach::right_side : rz::Curb_approach::left_side;
  return {.position = {.edge = {edge.arc(), edge.FractionAt(place.position)}},
          .curb_approach = place.along && place.against ? rz::Curb_approach::either_side : one_side};
}

/// The rules' parameters, restrictions, U-turns and, if asked for, barriers.
inline rz::tn::View ViewOfRules(const TestNetwork& town, const MapRules& rules, bool with_barriers = true) {
  AttributeValues values = *town->SharedValues();
  values.SetParameterValues(ParameterValues(rules));
  std::vector<int32_t> restrictions;
  for (const std::wstring& name : RestrictionNames(rules)) restrictions.push_back(town.AttributeId(name));
  return rz::tn::View(values, static_cast<rz::tn::Backtrack_policy>(rules.u_turns == 1 ? 3 : rules.u_turns),
                      restrictions, with_barriers ? std::make_shared<Barriers>(BarriersOn(town, rules)) : nullptr);
}

inline std::optional<double> PlainCost(const TestNetwork& town, const MapRules& rules, const MapPlace& from,
                                       const MapPlace& to) {
  const auto answer = PlainDijkstra(town.map(), rules, from, to);
  return answer ? std::optional(answer->cost) : std::nullopt;
}

inline constexpr double kCostTolerance = 1e-6;

/// Both absent, or both present and equal within the tolerance.
inline void ExpectSame(std::optional<double> found, std::optional<double> expected) {
  ASSERT_EQ(found.has_value(), expected.has_value());
  if (found) {
    EXPECT_NEAR(*found, *expected, kCostTolerance);
  }
}

}  // namespace kovu::test
