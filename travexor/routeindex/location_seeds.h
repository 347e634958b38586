#pragma once

#include <span>
#include <vector>

#include "travexor/routeindex/barrier_view.h"
#include "travexor/routeindex/id_map.h"
#include "travexor/search/location_record.h"

namespace kovu::RouteIndex {

/// Where the searches over the index start or end for a located input: at its junction, or on the index edge of each
/// direction in which it may be left or reached (along first), at its fraction of that edge in the edge's own
/// direction. The directions are the record's, which keep to its curb approach already. An edge beyond the index
/// throws "The input network_edge_id value is too large!", a junction beyond the id map the id map's fault.
IndexLocation MapLocationToIndexSeeds(const Memory_mapped_id_map& map, const LocationRecord& record);

/// The seeds of each record, in order.
std::vector<IndexLocation> MapLocationsToIndexSeeds(const Memory_mapped_id_map& map,
                                                    std::span<const LocationRecord> records);

}  // namespace kovu::RouteIndex
