#pragma once

// The rules of a plain search, in the terms of the network that was built from its map.

#include <vector>

#include "platform/network/barriers.h"
#include "tests/support/streets/plain_dijkstra.h"
#include "tests/support/streets/test_network.h"

namespace kovu::test {

std::wstring ImpedanceName(const MapRules& rules);

/// With "Toll" whenever it has a usage, so also when it is only avoided or preferred.
std::vector<std::wstring> RestrictionNames(const MapRules& rules);

std::vector<NetworkParameterValue> ParameterValues(const MapRules& rules);

Barriers BarriersOn(const TestNetwork& town, const MapRules& rules);

}  // namespace kovu::test
