#pragma once

#include <string>

#include "platform/cartography/map.h"
#include "platform/framework/gp_messages.h"
#include "travexor/layer/analysis_map_layer.h"

namespace kovu {

/// The same for two layers that show the same data.
std::wstring GetLayerDataKey(const AnalysisMapLayer& layer);

/// Deletes the layer's classes, its directions and the feature dataset that holds them, all or none, and says what has
/// gone. The layer stays in `map`, whose own edit session on the data does not count as someone else's.
void DeleteLayerData(AnalysisMapLayer& layer, const carto::Map& map, Messages& messages);

/// Before a new layer of the name takes its place in `map`: the analysis layer of that name takes its rows with it,
/// unless another layer shows them too. Rows that cannot be deleted only take up room, so that is a warning.
void DeleteReplacedLayerData(carto::Map& map, std::wstring_view name, Messages& messages);

/// Refuses a name that `map` already reads as a sublayer of another layer, such as "Trip/Routes": a new layer of that
/// name would hide it, --overwrite or not.
void RequireNoSublayerNamed(carto::Map& map, std::wstring_view name);

/// The name of a layer of `map` that would hide a sublayer of the new `layer`, such as "Trip/Stops" for a new "Trip";
/// empty when none would.
std::wstring LayerHidingASublayerOf(const carto::Map& map, AnalysisMapLayer& layer);

}  // namespace kovu
