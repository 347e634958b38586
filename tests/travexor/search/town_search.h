/*
 * Turns the places, rules and paths of a small test town into what the search takes, and checks
 * what the search gives back. A TownSearch builds a forward star and matching settings from one
 * set of rules, LocationsOf makes the locations, and WalkPath follows a found path over the star
 * to work out its cost again. UseHierarchy changes both the star and the settings, so it has to
 * come before the search that uses them.
 */
#pragma once

#include <gtest/gtest.h>

#include "platform/network/barriers.h"
#include "tests/support/streets/rules_on_network.h"
#include "travexor/search/multi_astar_search.h"

namespace kovu::test {

inline SearchLocation LocationOf(const TestNetwork& town, const MapPlace& place) {
  // Node 0 is a valid junction; only a negative node means that the place lies on an edge.
  if (place.node >= 0) return {.ElementType = ElementType::kJunction, .EID = town.JunctionOf(place.node).Id()};
  const Edge edge = town.EdgeOf(place);
  return {.AlongAllowed = place.along,
          .AgainstAllowed = place.against,
          .EID = edge.Id(),
          .PercentAlong = edge.FractionAt(place.position)};
}

/// Numbered from 0.
inline std::vector<SearchLocation> LocationsOf(const TestNetwork& town, const std::vector<MapPlace>& places) {
  std::vector<SearchLocation> locations;
  for (const MapPlace& place : places) {
    locations.push_back(LocationOf(town, place));
    locations.back().LocationID = static_cast<uint32_t>(locations.size() - 1);
  }
  return locations;
}

/// The forward star and the settings that stand for the rules of a plain search. Meters are accumulated.
struct TownSearch {
  TownSearch(const TestNetwork& town, const MapRules& rules) : star(town->CreateForwardStar()) {
    // The parameter values are set on the town's network, not on this star.
    town->SetParameterValues(ParameterValues(rules));
    star->SetUTurnPolicy(static_cast<UTurnPolicy>(rules.u_turns));
    star->SetBarriers(BarriersOn(town, rules));
    settings.AttributeIDs = {town.AttributeId(ImpedanceName(rules)), town.AttributeId(L"Meters")};
    for (const std::wstring& name : RestrictionNames(rules)) {
      const int32_t id = town.AttributeId(name);
      // Toll carries a usage and so goes to the settings; the other restrictions go to the star.
      // Rules that name Toll must have toll_usage set.
      name == L"Toll" ? settings.Restrictions.push_back({id, *rules.toll_usage}) : star->AddRestriction(id);
    }
  }

  /// With thresholds so low that a small town climbs.
  void UseHierarchy() {
    star->SetHierarchyAttribute(star->values().schema().HierarchyAttribute()->id);
    settings.HierMaxAttrValHint = 3;
    settings.HierMinToTransitions = 3;
    settings.HierMinScannedEdges = 20;
  }

  Ref<ForwardStar> star;
  MultiAStarSettings settings;
};

/// Expects a path to hang together and to be open, and adds up an attribute along it.
inline double WalkPath(const ForwardStar& star, const std::vector<PathElement>& path, bool from_junction,
                       int32_t attribute) {
  // An empty path is allowed only when from_junction is false, because front() is read otherwise.
  double sum = from_junction && path.front().edge ? star.Value(path.front().edge.FromJunction(), attribute) : 0;
  Junction at;
  for (const PathElement& step : path) {
    if (step.turn) {
      EXPECT_FALSE(star.IsRestricted(step.turn));
      sum += star.Value(step.turn, attribute);
    }
    if (step.edge) {
      EXPECT_TRUE(&step == &path.front() || step.edge.FromJunction() == at);
      EXPECT_TRUE(!star.IsRestricted(step.edge) && step.from <= step.to &&
                  star.OpenPieceAt(step.edge, step.from).Contains(step.to));
      sum += star.Value(step.edge, attribute, step.from, step.to);
    }
    // Taken even when the step has no junction, so a step that ends within an edge can only be the
    // last one.
    if ((at = step.junction)) {
      EXPECT_FALSE(star.IsRestricted(at));
      sum += star.Value(at, attribute);
    }
  }
  return sum;
}

}  // namespace kovu::test
