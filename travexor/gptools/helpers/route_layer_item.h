#pragma once

#include "platform/framework/json.h"
#include "travexor/layer/analysis_map_layer.h"

namespace kovu {

/// Fills a new, empty route layer from the "layers" of a route layer item: a shared route whose layers each hold one
/// class as a feature set ("RouteInfo", "Stops", "Barriers", "PolylineBarriers", "PolygonBarriers", "DirectionPoints",
/// "DirectionLines"). The item's travel mode is adopted when the network knows it, its analysis settings go to the
/// route solver and the street directions agent, and its times, given in minutes and meters, are converted to the
/// units of the travel mode's attributes.
///
/// Throws E_UNEXPECTED for a layer that is not a route layer, E_FAIL for a RouteInfo layer without features, and the
/// failure of any class it cannot read. What was written before a failure stays.
void LoadRouteLayerItem(AnalysisMapLayer& layer, const Json& layers);

}  // namespace kovu
