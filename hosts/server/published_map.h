#pragma once

#include <map>
#include <string>

#include "hosts/server/server_config.h"
#include "platform/cartography/map.h"
#include "travexor/server/rest/published_service.h"

namespace kovu::server {

/// The layers of one project's map as a service publishes them: its route, closest-facility, service-area and OD
/// cost-matrix layers and its network dataset layers.
class PublishedMap final : public PublishedService {
 public:
  explicit PublishedMap(const ServiceConfig& config);

  IRZServerProperties& Properties() override { return *properties_; }
  std::wstring Description() override { return description_; }
  std::vector<std::wstring> LayerNames(ServerLayerType type) override;
  std::vector<std::wstring> NetworkDatasetLayerNames() override { return network_layers_; }
  Ref<IRZContext> FindAnalysisContext(std::wstring_view name) override;
  Ref<NetworkDataset> LayerNetwork(std::wstring_view name) override;
  Ref<IUnknown> CopyLayerSolverParams(std::wstring_view name) override;
  Ref<IRZServerSolverResults> Solve(RestSolveRequest& request, const RequestEnvironment& environment,
                                    TrackCancel& cancel) override;

 private:
  struct PublishedLayer {
    std::wstring name;
    ServerLayerType type;
  };

  Ref<carto::Map> map_;
  Ref<IRZServerProperties> properties_;
  std::wstring description_;
  std::vector<PublishedLayer> analysis_layers_;
  std::vector<std::wstring> network_layers_;
};

}  // namespace kovu::server
