/*
 * Turns a place on the test map into a facility record, and the map's rules into a configured star
 * to search with. Both look up ids in the town they are given, so a record and a star used
 * together need the same town.
 */
#pragma once

// What the tests of the classic search share: facilities placed on random streets, and forward stars under their
// rules.

#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/rules_on_network.h"
#include "tests/support/streets/streets.h"
#include "travexor/solvers/service_area/classic/service_area_network_search.h"

namespace kovu::sa {

inline FacilityLocationRecord LocationOf(const test::TestNetwork& town, const test::MapPlace& place, int32_t id,
                                         double cutoff, double start_cost = 0) {
  FacilityLocationRecord location{.facility_id = id, .cutoff = cutoff, .start_cost = start_cost};
  // Node 0 is a junction too; only a negative node means a place along a street, located by its
  // fraction of the edge.
  if (place.node >= 0) {
    location.element_type = ElementType::kJunction;
    location.element_id = town.JunctionOf(place.node).Id();
  } else {
    const Edge edge = town.EdgeOf(place);
    location.element_id = edge.Id();
    location.position = edge.FractionAt(place.position);
  }
  return location;
}

inline Ref<ForwardStar> StarFor(const test::TestNetwork& town, const test::MapRules& rules, bool forward) {
  // These values are set on the town's network, not on the star, so they outlast this call.
  town->SetParameterValues(test::ParameterValues(rules));
  Ref<ForwardStar> star = town->CreateForwardStar();
  star->SetForward(forward);
  star->SetUTurnPolicy(static_cast<UTurnPolicy>(rules.u_turns));
  for (const std::wstring& name : test::RestrictionNames(rules)) star->AddRestriction(town.AttributeId(name));
  star->SetBarriers(test::BarriersOn(town, rules));
  return star;
}

}  // namespace kovu::sa
