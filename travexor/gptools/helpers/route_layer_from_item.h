#pragma once

#include <string>

#include "platform/cartography/map.h"
#include "platform/framework/json.h"
#include "platform/network/network_dataset.h"
#include "travexor/layer/analysis_map_layer.h"

// A shared route, saved as a route layer item, opened in a map as a new route layer.

namespace kovu {

/// The name that the map does not hold yet: `base`, else "base (2)", "base (3)" and so on. Throws E_INVALIDARG for an
/// empty name.
std::wstring MakeUniqueLayerName(const carto::Map& map, std::wstring_view base);

/// Where the new layer's network lies: a network dataset, or a routing service's network.
struct RouteItemNetwork {
  Ref<NetworkDataset> dataset;
  Ref<NetworkDescription> service;
};

/// Makes a route layer on the network, with its classes in `workspace`, named after the item's title (or its name
/// when it has no title) and filled from the item's "layers", and adds it to the map. Nothing is added when the item
/// cannot be read: E_UNEXPECTED without a name, E_INVALIDARG without "layers", and the reader's failure.
Ref<AnalysisMapLayer> CreateRouteLayerFromItem(const Json& item, std::wstring_view title, std::wstring_view name,
                                               const RouteItemNetwork& network, Workspace& workspace, carto::Map& map);

}  // namespace kovu
