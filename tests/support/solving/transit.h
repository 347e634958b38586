#pragma once

#include "tests/support/streets/streets.h"

namespace kovu::test {

/// Adds "Bus", a cost in minutes that public transit timetables give, and the travel mode "Riding Transit" whose
/// impedance and time it is. The streets' own modes are left as they are.
inline void AddTransitMode(NetworkSchema& schema, Workspace&) {
  schema.attributes.push_back(
      {.name = L"Bus",
       .units = Units::kMinutes,
       .evaluators = {
           {.source = L"Streets", .evaluator = UnsupportedEvaluator{UnsupportedEvaluator::Kind::kPublicTransit}}}});
  schema.travel_modes.push_back({.name = L"Riding Transit",
                                 .impedance_attribute = L"Bus",
                                 .time_attribute = L"Bus",
                                 .distance_attribute = L"Meters"});
}

}  // namespace kovu::test
