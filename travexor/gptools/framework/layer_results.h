#pragma once

#include "travexor/interfaces/result.h"
#include "travexor/layer/analysis_map_layer.h"

// The results of solves, kept between the runs of tools. Like the data that they refer to, they belong to one thread.

namespace kovu {

/// What was last put for the layer, or for another object of the same layer; null when there is nothing.
Ref<IRZResult> GetCachedLayerResult(const AnalysisMapLayer& layer);
/// Does nothing when the context has no result.
void PutCachedLayerResult(const AnalysisMapLayer& layer, IRZContext& context);

/// Whether the layer's result, or for a fleet that of its routes, has a traversed edge.
bool LayerHasTraversedEdges(AnalysisMapLayer& layer);

}  // namespace kovu
