#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/framework/json.h"
#include "travexor/server/rest/published_service.h"

// What the REST resources "networkLayers/{layer}" say of a layer: its kind, solver settings, network, travel modes and
// the service's limits for its kind.

namespace kovu {

class NetworkDataset;
class NetworkDescription;
class SpatialReference;
struct IRZServerProperties;

/// The version of the REST face and the build of the server, which every description carries.
inline constexpr double kRestVersion = 11.1;
inline constexpr int32_t kCurrentBuild = 1;

/// What describes an analysis layer.
struct AnalysisLayerSource {
  std::wstring name;
  ServerLayerType type = ServerLayerType::kRoute;
  /// A copy of the layer's request parameters, which also answer the solver's setting interfaces.
  Ref<IUnknown> settings;
  Ref<NetworkDataset> network;
};

Json AnalysisLayerDescription(const AnalysisLayerSource& layer, IRZServerProperties& properties);
Json NetworkDatasetLayerDescription(std::wstring_view name, NetworkDataset& network);

/// The network's travel modes, each with its place from 1 as its item ID under `id_key`; `default_id` receives that of
/// the network's default travel mode, or stays empty.
Json TravelModesJson(const NetworkDescription& network, std::wstring_view id_key, std::wstring* default_id);

/// {"wkid"}, with 3857 as 102100, or {"wkt"} for a system without a code; {} for none.
Json SpatialReferenceDescription(const SpatialReference* reference);

}  // namespace kovu
