#pragma once

#include <string_view>

#include "platform/framework/gp_messages.h"
#include "platform/store/table.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/layer/analysis_map_layer.h"

// The solved routes of an analysis layer, as the directions that tools write are made of them.

namespace kovu {

/// The context whose routes a layer's directions describe: for a fleet the context of its internal route solve. Unless
/// `as_is`, the result of the layer's last solve is restored, or else the layer is solved again, until that context has
/// a valid traversal result. Throws E_INVALIDARG for a layer whose data or context cannot be had and for a fleet that
/// writes no directions, E_UNEXPECTED for a kind without directions, a network without directions settings and a
/// layer that still has no traversal result; `as_is` gives the layer's own context unchecked.
Ref<IRZContext> GetDirectionsContext(AnalysisMapLayer* layer, bool as_is, Messages* messages);

/// Creates the feature class of directions text at a catalog path, in `reference` unless that is null, and unless
/// `routes` is null writes the directions of all its routes into it.
Ref<Table> WriteDirectionsText(std::wstring_view path, const SpatialReference* reference, IRZContext* routes,
                               IRZDirectionsEngine& engine, TrackCancel* cancel, Messages& messages);

}  // namespace kovu
