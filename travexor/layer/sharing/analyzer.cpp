/*
 * Checks one layer in its map before sharing: first the coordinate systems, then the layer's name,
 * then its network and, for an analysis layer, its context. The target and the publish properties
 * must be set before Analyze, which builds its settings from both. ContentOf decides how far the
 * checks go, since a layer without a network ends them early.
 */
#include "travexor/layer/sharing/analyzer.h"

#include "platform/cartography/network_dataset_layer.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/layer/sharing/codes.h"
#include "travexor/layer/sharing/context_checks.h"
#include "travexor/layer/sharing/messages.h"
#include "travexor/layer/sharing/network_checks.h"
#include "travexor/layer/sharing/rules.h"

namespace kovu {
namespace {

using namespace sharing;

constexpr std::wstring_view kInvalidNameCharacters = L"~`@#$%^&*()='\"<>?.";

/// Each is null when the layer has none, or it cannot be reached.
struct LayerContent {
  Ref<IRZContext> context;
  Ref<NetworkDataset> network;
};

LayerContent ContentOf(carto::Layer& layer) {
  LayerContent content;
  Guard([&] {
    if (const auto analysis = As<AnalysisMapLayer>(&layer)) {
      // Both values are fetched before the assignment, so if either throws, both members stay null
      // and the layer counts as having no network.
      content = {&analysis->Context(), analysis->GetNetworkDataset()};
    } else if (const auto streets = As<carto::NetworkDatasetLayer>(&layer)) {
      content.network = &streets->GetNetworkDataset();
    }
  });
  return content;
}

/// A map is in the system of its first layer that has one.
Ref<SpatialReference> SpatialReferenceOf(carto::Map& map) {
  Ref<SpatialReference> reference;
  for (const std::wstring& name : map.LayerNames()) {
    // A layer that throws is skipped and the next one is tried; once a system is found, no further
    // layer is fetched.
    if (!reference) Guard([&] { reference = map.GetLayer(name)->GetSpatialReference(); });
  }
  return reference;
}

void CheckSpatialReference(carto::Map& map, const NetworkDataset& network, const PublishSettings& settings,
                           AnalyzerMessageList& messages) {
  const Code code = settings.is_runtime_by_value ? kRuntimeSystemDiffers : kMapSystemDiffers;
  // The layers of the map are read only when the code is requested. A null reference therefore
  // means either that nobody asked or that no layer has a system, and both end the check.
  const Ref<SpatialReference> reference = messages.IsCodeRequested(code) ? SpatialReferenceOf(map) : nullptr;
  if (!reference || reference->Equals(*network.GetSpatialReference())) return;
  messages.ReportMessage(code,
                         settings.is_basemap ? Message::SharedBasemapSystemDiffers : Message::SharedMapSystemDiffers);
}

}  // namespace

HRESULT RZAnalyzer::Analyze(carto::Layer* layer, carto::Map* map, carto::AnalyzerMessages* results) {
  return Guard([&] {
    const PublishSettings settings(target_, properties_);
    if (settings.target_kind == TargetKind::kNotAnalyzed || settings.target_kind == TargetKind::kUnknown) return S_OK;
    if (!layer || !map || !results) return S_FALSE;
    const LayerContent content = ContentOf(*layer);
    if (!content.network) return S_OK;

    AnalyzerMessageList messages(results, settings.service_group.empty() ? layer->Name() : settings.service_group,
                                 {layer, map});
    // The last argument tells an analysis layer from a plain network layer.
    RegisterLayerRules(messages, settings, content.context != nullptr);
    // Guarded on its own, so that a failure here still leaves the name, network and context to be
    // checked.
    Guard([&] { CheckSpatialReference(*map, *content.network, settings, messages); });
    if (layer->Name().find_first_of(kInvalidNameCharacters) != std::wstring::npos) {
      messages.ReportMessage(kInvalidLayerName, Message::SharedInvalidLayerName);
    }
    CheckNetwork(*content.network, messages);
    if (content.context) Guard([&] { CheckContext(*content.context, *content.network, messages); });
    return S_OK;
  });
}

}  // namespace kovu
