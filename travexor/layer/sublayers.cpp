/*
 * Indexes the sublayers of an analysis map layer by class kind and reads or replaces their
 * renderers through that index. The maps hold pointers to the layer's own definitions, so writing
 * through them changes the layer itself. Reading a colour scheme goes from definitions to
 * renderers to scheme; setting one makes new renderers and then refreshes the layer.
 */
#include "travexor/layer/sublayers.h"

#include <algorithm>

#include "travexor/layer/analysis_map_layer.h"
#include "travexor/layer/symbology/symbolizer_factory.h"

namespace kovu {

SublayerDefinitions GetSublayerDefinitions(AnalysisMapLayer* layer) {
  SublayerDefinitions sublayers;
  if (!layer) return sublayers;
  for (const carto::DefinitionPtr& sublayer : layer->Definition().layers) {
    // A sublayer without a dataset is skipped. emplace leaves an existing entry alone, which is
    // what makes the first sublayer of a kind win.
    if (!sublayer->data.dataset.empty()) sublayers.emplace(layer->ClassKindOf(*sublayer), sublayer);
  }
  return sublayers;
}

SublayerDefinitions GetSublayerDefinitionsOfKinds(AnalysisMapLayer* layer, const ClassKindList& kinds) {
  SublayerDefinitions sublayers = GetSublayerDefinitions(layer);
  // Filters the full index, so the order of `kinds` has no effect and a kind without a sublayer is
  // simply absent.
  std::erase_if(sublayers, [&](const auto& entry) { return std::ranges::count(kinds, entry.first) == 0; });
  return sublayers;
}

SublayerRenderings GetSublayerRenderings(const SublayerDefinitions& sublayers) {
  SublayerRenderings renderings;
  for (const auto& [kind, sublayer] : sublayers) renderings[kind] = {sublayer->renderer, sublayer->transparency};
  return renderings;
}

SublayerRenderers RenderersOf(const SublayerDefinitions& sublayers) {
  SublayerRenderers renderers;
  for (const auto& [kind, sublayer] : sublayers) renderers[kind] = sublayer->renderer;
  return renderers;
}

ClassKindSet ApplySublayerRenderers(const SublayerDefinitions& sublayers, const SublayerRenderers& renderers) {
  ClassKindSet changed;
  for (const auto& [kind, renderer] : renderers) {
    const auto sublayer = sublayers.find(kind);
    // Renderers for kinds that have no sublayer here, or whose sublayer isn't a feature layer, are
    // passed over and don't appear in the answer.
    if (sublayer == sublayers.end() || sublayer->second->layer_class != carto::CLSID_FeatureLayer) continue;
    sublayer->second->renderer = renderer;
    changed.insert(kind);
  }
  return changed;
}

ColorScheme GetAnalysisLayerColorScheme(AnalysisMapLayer* layer) {
  // A null layer goes through as kNone with no renderers.
  return GetLayerColorScheme(layer ? layer->Kind() : SolverKind::kNone, RenderersOf(GetSublayerDefinitions(layer)));
}

void SetAnalysisLayerColorScheme(AnalysisMapLayer& layer, const ColorScheme& scheme) {
  for (const auto& [kind, sublayer] : GetSublayerDefinitions(&layer)) {
    // A sublayer under kNone keeps its renderer, since a class renderer is made for a kind.
    if (kind != ClassKind::kNone)
      sublayer->renderer = RZSymbolizerFactory::CreateClassRenderer(layer.Kind(), kind, scheme);
  }
  // Comes after the loop so that the refresh sees all the new renderers.
  layer.RefreshSymbology();
}

}  // namespace kovu
