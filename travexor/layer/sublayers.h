#pragma once

// The feature sublayers of an analysis map layer by class kind, and their renderers.

#include <map>

#include "platform/cartography/layer_definition.h"
#include "travexor/layer/symbology/color_scheme.h"

namespace kovu {

class AnalysisMapLayer;

/// The layer's own definitions: a change to one is a change to the layer.
using SublayerDefinitions = std::map<ClassKind, carto::DefinitionPtr>;

struct SublayerRendering {
  carto::Renderer renderer;
  /// Percent.
  double transparency = 0;
};
using SublayerRenderings = std::map<ClassKind, SublayerRendering>;

/// Of two sublayers of one kind the first counts; one that shows no analysis class is under kNone. A null layer has
/// none.
SublayerDefinitions GetSublayerDefinitions(AnalysisMapLayer* layer);
SublayerDefinitions GetSublayerDefinitionsOfKinds(AnalysisMapLayer* layer, const ClassKindList& kinds);

SublayerRenderings GetSublayerRenderings(const SublayerDefinitions& sublayers);
SublayerRenderers RenderersOf(const SublayerDefinitions& sublayers);
/// Answers the kinds that were given a renderer.
ClassKindSet ApplySublayerRenderers(const SublayerDefinitions& sublayers, const SublayerRenderers& renderers);

/// What the renderers show now. The layer may be null.
ColorScheme GetAnalysisLayerColorScheme(AnalysisMapLayer* layer);
/// Gives every sublayer a new renderer of the scheme, with classes for the routes or breaks that there are.
void SetAnalysisLayerColorScheme(AnalysisMapLayer& layer, const ColorScheme& scheme);

}  // namespace kovu
