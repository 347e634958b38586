#pragma once

#include <algorithm>

#include "tests/support/streets/streets.h"

namespace kovu::test {

inline void SplitTimeZones(NetworkSchema& schema, Workspace&) {
  schema.time_zones.push_back(L"Europe/London");
  std::ranges::find(schema.attributes, L"TimeZone", &NetworkAttribute::name)
      ->evaluators.push_back({.source = L"Streets", .evaluator = FieldEvaluator{L"1 if !Name! == 'AB' else 2"}});
}

/// AB, which takes two hours, lies in Vaduz, and BC, which takes one, in London.
inline TestNetwork TwoZones() {
  return Streets("A---B---C")
      .Minutes("AB", 120)
      .Minutes("BC", 60)
      .TimeZone(L"Europe/Vaduz")
      .Adapt(SplitTimeZones)
      .Build();
}

}  // namespace kovu::test
