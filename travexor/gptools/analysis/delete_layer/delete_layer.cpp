#include "travexor/gptools/analysis/delete_layer/delete_layer.h"

#include "platform/cartography/map.h"
#include "platform/com/class_registry.h"
#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/framework/delete_layer_data.h"
#include "travexor/interfaces/class_ids/gp_values.h"

namespace kovu {
namespace {

using LayerList = std::vector<Ref<AnalysisMapLayer>>;

/// Finds the layers that a list names, and answers what is wrong with it. That none of them is there is only a
/// warning: there is nothing left to do.
GPMessage CheckLayerList(const gp::Parameter& list, gp::Environment& environment, LayerList& layers) {
  const auto exists = [&](const std::wstring& name) { return environment.FindLayer(name) != nullptr; };
  if (std::ranges::none_of(list.List(), exists)) {
    return gp::Warning(gp::msg::kDataMissing, list.DisplayName(), list.Text());
  }
  for (const std::wstring& name : list.List()) {
    const auto layer = As<AnalysisMapLayer>(environment.FindLayer(name));
    if (!layer) {
      GPMessage message = gp::Error(gp::msg::kNotAnAnalysisLayer);
      message.text += Format(L" \"{}\" is none.", name);
      return message;
    }
    if (std::ranges::count(layers, layer) > 0) return gp::Error(gp::msg::kDuplicateInput);
    layers.push_back(layer);
  }
  return {};
}

}  // namespace

gp::Parameters GPRZDeleteNetworkAnalysisLayerFunction::ParameterInfo() const {
  return {
      {kLayers, L"Input Network Analysis Layers", gp::MultiValueType(Create<gp::DataType>(CLSID_GPRZLayerType))},
      {kResult, L"Delete Succeeded", gp::BooleanType(), gp::kDerived, L"false"},
  };
}

void GPRZDeleteNetworkAnalysisLayerFunction::UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) {
  // This replaces the standard validation, which refuses a layer whose network is gone.
  LayerList layers;
  if (!parameters[kLayers].IsEmpty()) {
    parameters[kLayers].message = CheckLayerList(parameters[kLayers], environment, layers);
  }
}

void GPRZDeleteNetworkAnalysisLayerFunction::Execute(gp::Parameters& parameters, gp::Execution& run) {
  parameters[kResult].Set(false);
  LayerList layers;
  const GPMessage problem = CheckLayerList(parameters[kLayers], run.environment, layers);
  if (gp::IsError(problem)) throw gp::ToolError(problem);
  if (layers.empty()) return;

  const DetachedProgressor progressor(&run.track_cancel);
  progressor->Start(std::ssize(layers));
  std::set<std::wstring> deleted_data;
  bool cancelled = false;
  for (size_t i = 0; i < layers.size(); ++i) {
    // A cancel is taken between layers. Once the last layer has gone the work is done, and the run says so.
    if (i > 0 && IsCancelled(&run.track_cancel)) {
      cancelled = true;
      break;
    }
    AnalysisMapLayer& layer = *layers[i];
    progressor->SetMessage(Message::DeletingLayer(layer.Name(), i + 1, layers.size()));
    if (deleted_data.insert(GetLayerDataKey(layer)).second)
      DeleteLayerData(layer, run.environment.GetMap(), run.messages);
    // Saved at once, since the map of a run that fails later is not.
    run.environment.GetMap().Remove(layer.Name());
    run.environment.SaveMap();
    progressor->Step();
  }
  // A cancel leaves nothing half done: what has gone, has gone from the map too.
  parameters[kResult].Set(true);
  if (cancelled) ThrowIfCancelled(&run.track_cancel);
}

}  // namespace kovu
