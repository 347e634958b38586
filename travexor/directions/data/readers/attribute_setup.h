#pragma once

#include "travexor/directions/data/route_context.h"

// Finds the network attributes that directions use.
namespace kovu::DirectionsX {

/// Those that the network's directions settings name.
DirectionsAttributeSettings ReadNetworkAttributeMappings(const NetworkSchema& network);

/// Sets the time and length attributes that the run asks for, and their units.
void ResolveDirectionsAttributes(const DirectionsRouteContext& context, DirectionsAttributeSettings& settings,
                                 directions_messages& issues);

/// The IDs of the restrictions that prohibit.
std::vector<int32_t> HardRestrictionIds(const DirectionsRouteContext& context);

}  // namespace kovu::DirectionsX
