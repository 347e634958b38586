/*
 * Makes and checks the parameters by which editing tools take an analysis layer, and finds the
 * layer's sublayers and tables. The layer comes first: it is decoded and its data opened, and the
 * class definitions in its value then supply the names that the sublayer parameter may take.
 * Unsuitable input is left as an error on the parameter, while a lookup by name that finds nothing
 * throws E_UNEXPECTED. After an edit, the context and the kept result are outdated together.
 */
#include "travexor/gptools/analysis/editing/layer_parameters.h"

#include "platform/geoprocessing/decode.h"
#include "platform/network/network_description.h"
#include "travexor/gptools/analysis/editing/messages.h"
#include "travexor/gptools/framework/layer_results.h"
#include "travexor/interfaces/analysis_class.h"
#include "travexor/interfaces/result.h"
#include "travexor/interfaces/vrp_result.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

}  // namespace

gp::Parameter MakeEditedLayerParameter() {
  return {kEditedLayerName, Message::InputAnalysisLayerParameter, Make<GPRZLayerType>()};
}

gp::Parameter MakeModifiedLayerParameter() {
  return {kModifiedLayerName, Message::TravexorLayerParameter, Make<GPRZLayerType>(), gp::kDerived};
}

gp::Parameter MakeSubLayerParameter() { return {kSubLayerName, Message::SubLayerParameter, gp::StringType()}; }

Ref<AnalysisMapLayer> ValidateLayerParameter(gp::Parameters& parameters, size_t index, gp::Environment& environment) {
  if (!gp::ValidateParameter(parameters, index, environment)) return nullptr;
  gp::Parameter& parameter = parameters[index];
  const Ref<AnalysisMapLayer> layer = As<AnalysisMapLayer>(gp::DecodeLayer(*parameter.value, environment));
  const Ref<GPRZLayer> value = As<GPRZLayer>(parameter.value);
  // A map layer, a layer value and a network in that value are all needed; the lack of any one
  // gives the same error.
  if (!layer || !value || !value->Network()) {
    parameter.SetError(msg::kNotAnAnalysisLayer);
    return nullptr;
  }
  // Fails with the reason, such as a full disk or a table dropped by another program. Data that cannot be opened
  // would otherwise pass for missing sublayers. A layer that the map holds without any sublayer is left to the
  // sublayer parameter, which says that it is to be made again.
  layer->GetWorkspace();
  const carto::LayerDefinition& definition = layer->Definition();
  if (!definition.layers.empty() || !definition.tables.empty()) layer->Context();
  return layer;
}

bool CheckNetworkIsLocal(const NetworkDescription& network, gp::Parameter& parameter) {
  // The result depends on the network alone, not on an error that the parameter already has.
  if (network.IsService()) parameter.SetError(msg::kServiceLayerUnsupported);
  return !network.IsService();
}

GPRZLayer::Member FindSublayerClass(const GPRZLayer& layer, std::wstring_view sublayer_name) {
  for (const GPRZLayer::Member& member : layer.Members()) {
    // Members without a class definition are passed over. Case does not count, and the first match
    // wins.
    if (member.definition && EqualsNoCase(member.value->DisplayName(), sublayer_name)) return member;
  }
  throw HrException(E_UNEXPECTED, Format(L"The layer has no sublayer \"{}\".", sublayer_name));
}

bool ValidateSubLayerParameter(gp::Parameter& sub_layer, const GPRZLayer& layer, bool inputs_only) {
  std::vector<std::wstring>& names = sub_layer.domain.keywords;
  // Rebuilt on each call, as names left from another layer would pass the check below.
  names.clear();
  for (const auto& [value, definition] : layer.Members()) {
    if (definition && (!inputs_only || Get(definition, &IRZClassDefinition::get_IsInput)))
      names.push_back(value->DisplayName());
  }
  if (names.empty()) {
    sub_layer.SetError(msg::kLayerHasNoSublayers);
    return false;
  }
  if (sub_layer.IsEmpty()) {
    sub_layer.Set(names.front());
    // Counts the proposed name as a change, as if the user had entered it.
    sub_layer.altered = true;
  }
  // Replaces any earlier message, so the error for a wrong name goes once the name is in the list.
  sub_layer.message = sub_layer.domain.Check(sub_layer.Text());
  return !sub_layer.HasError();
}

Ref<Table> RequireClassTable(AnalysisMapLayer& layer, std::wstring_view class_name) {
  if (Ref<Table> table = GetContextClassTable(&layer.Context(), class_name)) return table;
  throw HrException(E_UNEXPECTED, Format(L"The layer \"{}\" has no class \"{}\".", layer.Name(), class_name));
}

void MarkLayerChanged(AnalysisMapLayer& layer) {
  // Comes first, so that if the context refuses the change, the kept result stays as it was.
  Check(Require<IRZContextEdit>(&layer.Context())->ContextChanged());
  InvalidateKeptResult(layer);
}

}  // namespace kovu
