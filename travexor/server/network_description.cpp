/*
 * Builds what a client is told of the network behind a published layer. RZServer::DescribeNetwork
 * passes remote layers to the world index, answers repeated calls from descriptions_, and
 * otherwise finds the dataset through NetworkBehindLayer and fills one object from its schema.
 * Directions are added for layers whose solver gives them from routes. Travel modes of the portal
 * may replace the network's own for a single request, and such a description is not kept.
 */
#include "platform/network/network_description.h"
#include "platform/cartography/network_dataset_layer.h"
#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "travexor/base/conversions.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/layer/class_kinds.h"
#include "travexor/server/messages.h"
#include "travexor/server/network_values.h"
#include "travexor/server/server.h"
#include "travexor/server/travel_mode_json.h"
#include "travexor/server/value_arrays.h"
#include "travexor/solvers/framework/definition/travel_modes.h"

// What a client learns of the network behind a published layer, described once for each layer.

namespace kovu {
namespace {

/// The network's travel modes, numbered from 1, and the number of its default one; empty when it has none.
std::pair<Ref<RZServerTravelModeArray>, std::wstring> GetNetworkTravelModes(const NetworkSchema& network) {
  const auto modes = Make<RZServerTravelModeArray>();
  for (size_t i = 0; i < network.travel_modes.size(); ++i) {
    Check(modes->Add(
        RZServerTravelMode::FromNetworkTravelMode(network.travel_modes[i], network, std::to_wstring(i + 1)).get()));
  }
  // The index counts from 0 and is negative without a default, while the modes are numbered from
  // 1: index 2 gives "3", the number of that same mode.
  const int32_t index = GetDefaultTravelModeIndex(network);
  return {modes, index >= 0 ? std::to_wstring(index + 1) : std::wstring()};
}

Ref<RZServerNetworkAttributeArray> DescribeAttributes(const NetworkSchema& schema, int32_t traffic_support) {
  const auto attributes = Make<RZServerNetworkAttributeArray>();
  for (const NetworkAttribute& attribute : schema.attributes) {
    Check(attributes->Add(RZServerNetworkAttribute::Describe(attribute, schema, traffic_support).get()));
  }
  return attributes;
}

Ref<RZServerNetworkSourceArray> DescribeSources(const NetworkSchema& schema) {
  const auto sources = Make<RZServerNetworkSourceArray>();
  for (const NetworkSource& source : schema.sources) Check(sources->Add(RZServerNetworkSource::Describe(source).get()));
  return sources;
}

}  // namespace

Ref<IRZServerNetworkDescription> RZServer::DescribeNetwork(std::wstring_view layer_name, bool per_request) {
  // The server of a remote region describes its own network.
  if (world_index_.IsRemoteLayer(layer_name)) {
    return Require<IRZServerNetworkDescription>(world_index_.LoadCachedNetworkDescription(layer_name, host_.get()));
  }
  std::wstring owning_system;
  const bool portal_federated =
      host_ && host_->GetEnvironmentProperty(L"OwningSystemURL", &owning_system) == S_OK && !owning_system.empty();
  // On a federated host a per-request description may carry the portal's travel modes, so it is
  // neither taken from the cache nor added to it. Without federation `per_request` makes no
  // difference.
  const bool cached = !(portal_federated && per_request);
  if (cached) {
    for (const auto& [name, description] : descriptions_) {
      // "Routes" and "routes" share one entry. The caller gets the cached object itself, so a
      // change to it would show in later answers.
      if (EqualsNoCase(name, layer_name)) return description;
    }
  }

  const auto [network, with_directions] = NetworkBehindLayer(layer_name);
  const Ref<NetworkDescription> element = network->Describe();
  const NetworkSchema& schema = *element;

  const auto description = Make<RZServerNetworkDescription>();
  RZServerNetworkDescription::Members& values = description->Values();
  values.name = schema.name;
  // Has to be set before the attributes are described, because that step reads it back.
  values.traffic_support = TrafficSupportOf(schema);
  values.attributes = DescribeAttributes(schema, values.traffic_support);
  values.sources = DescribeSources(schema);
  if (with_directions) values.directions = DescribeDirections(schema);
  // Without a positive build time the value is 0, not the date that the start of Unix time
  // converts to.
  values.build_time = network->BuildTime() > 0 ? UnixTimeToVariantDate(network->BuildTime()) : 0;
  values.state = static_cast<int32_t>(network->State());
  values.elevation_model = static_cast<int32_t>(schema.elevation_model);
  std::tie(values.travel_modes, values.default_travel_mode) = GetNetworkTravelModes(schema);
  if (portal_federated && per_request && use_portal_travel_modes_) {
    Json modes;
    std::wstring default_id;
    // A failed call for the portal's modes throws and ends the whole description, whereas a null
    // answer keeps the network's modes.
    Check(GetPortalTravelModes(&modes, &default_id));
    if (!modes.IsNull()) {
      // Modes that are no travel modes leave the network's own.
      try {
        // A conversion that throws does so before either member is assigned, so the modes and the
        // default id remain a matching pair.
        values.travel_modes = TravelModesFromJsonArray(modes, schema);
        values.default_travel_mode = default_id;
      } catch (const HrException&) {
      }
    }
  }

  // Comes after the steps that can throw, so a failed description is not kept and the next call
  // tries again.
  if (cached) descriptions_.emplace_back(std::wstring(layer_name), description);
  return description;
}

// Network dataset layers are searched first, so they win over an analysis layer of the same name,
// and they come without directions. Throws for an analysis layer without a context and for a null
// network.
std::pair<Ref<NetworkDataset>, bool> RZServer::NetworkBehindLayer(std::wstring_view layer_name) const {
  Ref<NetworkDataset> network;
  bool with_directions = false;
  const auto network_layer =
      std::find_if(network_layers_.begin(), network_layers_.end(),
                   [&](const NetworkLayer& entry) { return EqualsNoCase(entry.name, layer_name); });
  if (network_layer != network_layers_.end()) {
    network = Ref<NetworkDataset>(&network_layer->layer->GetNetworkDataset());
  } else {
    const Ref<IRZContext> context = Get(FindLayer(layer_name).layer, &IRZLayer::get_Context);
    if (!context) throw HrException(kNullContext, Message::ContextIsNull);
    network = Get(context, &IRZContext::get_NetworkDataset);
    const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
    with_directions = GetSolverKindTraits(GetSolverKind(solver.get())).layer_directions == LayerDirections::kFromRoutes;
  }
  if (!network) throw HrException(kNullNetworkElement, Message::NullNetworkElement);
  return {network, with_directions};
}

// The languages and styles come from the engine but the support flag from the schema, so both can
// be filled in while supports_directions is false. A missing engine or a failed query throws, and
// with it the whole description fails.
Ref<IRZServerNetworkDirections> RZServer::DescribeDirections(const NetworkSchema& schema) const {
  if (!directions_engine_) throw HrException(E_UNEXPECTED);
  const auto directions = Make<RZServerNetworkDirections>();
  RZServerNetworkDirections::Members& offered = directions->Values();
  if (Failed(directions_engine_->get_SupportedLanguages(&offered.languages)) ||
      Failed(directions_engine_->get_SupportedStyles(&offered.style_names))) {
    throw HrException(E_UNEXPECTED);
  }
  offered.supports_directions = schema.directions.has_value();
  return directions;
}

}  // namespace kovu
