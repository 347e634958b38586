#pragma once

#include "platform/geoprocessing/tool.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/layer/analysis_map_layer.h"

// The two feature classes in which a solve leaves the directions of a layer.
namespace kovu {

/// Those that exist.
void EmptyDirectionsClasses(AnalysisMapLayer& layer);

/// Gives them to `output`, and has the engine create them if the layer has neither. Throws E_FAIL if it has only one.
void PrepareDirectionsFeatureClasses(AnalysisMapLayer& layer, IRZDirectionsEngine& engine, IRZDirectionsOutput& output);

/// After a tool other than Solve has solved the layer again: empties them, and describes the new routes into them when
/// the solver writes directions, so that they never describe the routes of an earlier solve. A failure to describe the
/// routes is a warning with its reason. Gives what the engine said as it described them.
std::vector<GPMessage> RewriteDirectionsClasses(AnalysisMapLayer& layer, IRZDirectionsEngine& engine,
                                                gp::Execution& run);

}  // namespace kovu
