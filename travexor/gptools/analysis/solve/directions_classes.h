#pragma once

#include "travexor/interfaces/directions_engine.h"
#include "travexor/layer/analysis_map_layer.h"

// The two feature classes in which a solve leaves the directions of a layer.
namespace kovu {

/// Those that exist.
void EmptyDirectionsClasses(AnalysisMapLayer& layer);

/// Gives them to `output`, and has the engine create them if the layer has neither. Throws E_FAIL if it has only one.
void PrepareDirectionsFeatureClasses(AnalysisMapLayer& layer, IRZDirectionsEngine& engine, IRZDirectionsOutput& output);

}  // namespace kovu
