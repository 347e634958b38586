#pragma once

// What keeps edges of a network apart whatever their values: junctions that a turn depends on, and road classes whose
// edges directions must see one by one.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/network/network_dataset.h"

namespace kovu {

/// The 37-multiplier hash of a street name by which the dissolve tells names apart; null and empty give 0.
uint32_t StreetNameHash(std::wstring_view name);

/// The junctions of a built network that must survive a dissolve, as indexes of its graph: where a turn passes from
/// one edge to the next at a junction of two edges, between two edges of a turn that share a street name, and at a
/// junction of two edges that a cost or restriction weighs, on itself or on passing through it.
/// `street_names` gives each edge's name hash by OID; empty when the network names no street field.
std::vector<JunctionIndex> FindUndissolvableJunctions(const NetworkDataset& network,
                                                      const std::unordered_map<int64_t, uint32_t>& street_names);

/// The OIDs of the edges whose road class, in the directions' road class attribute, is 3 or 5.
std::unordered_set<int64_t> FindRoadClassEdges(const NetworkDataset& network);

}  // namespace kovu
