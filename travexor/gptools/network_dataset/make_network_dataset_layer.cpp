#include "travexor/gptools/network_dataset/make_network_dataset_layer.h"

#include "platform/cartography/network_dataset_layer.h"
#include "platform/geoprocessing/decode.h"
#include "platform/network/network_dataset.h"
#include "travexor/gptools/framework/delete_layer_data.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/parameter_checks.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/helpers/layer_names.h"
#include "travexor/gptools/helpers/result_messages.h"
#include "travexor/gptools/network_dataset/messages.h"

namespace kovu {

gp::Parameters GPRZMakeNetworkDatasetLayer::ParameterInfo() const {
  return {
      {kNetwork, Message::InputNetworkDataset, gp::NetworkDatasetLayerType()},
      {kLayer, Message::OutputLayer, gp::NetworkDatasetLayerType(), gp::kRequiredOutput},
      {kDrawElements, Message::NetworkElementsToDraw, gp::MultiValueType(gp::StringType()), gp::kOptional},
  };
}

void GPRZMakeNetworkDatasetLayer::UpdateParameters(gp::Parameters& parameters, gp::Environment& environment) {
  // Blanks around a name are no part of it, as in a list of layers, which drops them.
  if (const std::wstring given = parameters[kLayer].Text(); !Trim(given).empty()) {
    if (Trim(given).size() != given.size()) parameters[kLayer].SetText(std::wstring(Trim(given)));
    return;
  }
  const Ref<NetworkDataset> network = gp::DecodeNetworkDataset(*parameters[kNetwork].value, environment);
  if (network) parameters[kLayer].SetText(MakeUniqueLayerName(network->Name(), environment));
}

void GPRZMakeNetworkDatasetLayer::UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) {
  Ref<NetworkDescription> network;
  ReportRZResult(parameters[kNetwork], ReadNetworkDatasetParameter(parameters[kNetwork], environment, network));
}

void GPRZMakeNetworkDatasetLayer::Execute(gp::Parameters& parameters, gp::Execution& run) {
  carto::Map& map = run.environment.GetMap();
  const std::wstring name = parameters[kLayer].Text();
  NamingParameter(parameters[kLayer], [&] {
    if (map.Contains(name) && !run.environment.overwrite_outputs) throw gp::ToolError(gp::msg::kOutputExists, name);
    RequireNoSublayerNamed(map, name);
  });

  // The layer that is replaced may be the input, so it goes only when the new one is there.
  const Ref<NetworkDataset> network = gp::DecodeNetworkDataset(*parameters[kNetwork].value, run.environment);
  if (!network) throw gp::ToolError(gp::msg::kCannotOpenNetwork, parameters[kNetwork].Text());
  const Ref<carto::Layer> layer = carto::MakeNetworkDatasetLayer(*network, name);
  // An analysis layer of the name would otherwise leave its rows in the project with no layer to show them.
  DeleteReplacedLayerData(map, name, run.messages);
  map.Add(*layer);
  parameters[kLayer].value = gp::MakeLayerValue(*layer);
}

}  // namespace kovu
