#pragma once

// The layers that belong to an analysis layer without being its members: those that show the elements which its solve
// traversed, and that of the routes inside a vehicle routing result.

#include <vector>

#include "platform/cartography/layer.h"
#include "travexor/interfaces/layer.h"

namespace kovu {

std::vector<Ref<carto::Layer>> FindAuxiliaryLayers(IRZLayer& layer, const std::vector<Ref<carto::Layer>>& candidates);

/// Points such layers at the present result. One that does not fit is left as it is.
void ReconnectAuxiliaryLayers(IRZLayer& layer, const std::vector<Ref<carto::Layer>>& auxiliaries);

}  // namespace kovu
