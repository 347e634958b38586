#pragma once

#include <string_view>

#include "platform/cartography/layer.h"

namespace kovu {
class NetworkDataset;
}

namespace kovu::carto {

/// The role, among the `connections` of a definition, of the network on which a layer of any other kind works.
inline const std::wstring kNetworkConnection = L"network";

/// A network dataset in a map. It draws the features of its edge sources as thin grey streets, built or not.
class NetworkDatasetLayer final : public Object, public Layer {
 public:
  static constexpr ClassInfo kClass{CLSID_NetworkDatasetLayer, L"NetworkDatasetLayer"};

  NetworkDatasetLayer() : Layer(MakeDefinition(CLSID_NetworkDatasetLayer, {})) {}

  /// Opens it when first asked. Throws when it is gone.
  NetworkDataset& GetNetworkDataset();
  /// Shows an open network from now on, and points the definition at it.
  void SetNetworkDataset(NetworkDataset& network);

  void Bind(DefinitionPtr definition) override;
  Ref<SpatialReference> GetSpatialReference() override;
  Envelope Extent() override;

 private:
  void Connect() override { GetNetworkDataset(); }
  void DrawContent(Display& display) override;

  Ref<NetworkDataset> network_;
};

/// Without a name it takes the network's.
Ref<NetworkDatasetLayer> MakeNetworkDatasetLayer(NetworkDataset& network, std::wstring_view name = {});

}  // namespace kovu::carto
