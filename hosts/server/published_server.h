#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/server/server_config.h"
#include "platform/cartography/map.h"
#include "platform/cartography/map_server.h"
#include "platform/framework/soap_message.h"
#include "platform/geoprocessing/gp_server.h"
#include "travexor/interfaces/server.h"
#include "travexor/server/request_environment.h"
#include "travexor/server/rest/published_service.h"

namespace kovu::server {

/// What the server object of one service learns from its host: the map of the service's project, the request in
/// hand and where its log goes.
class ServiceHost final : public Implements<Object, IRZServerHost> {
 public:
  using LogLine = std::function<void(std::wstring_view line)>;

  ServiceHost(const ServiceConfig& config, const gp::PortalSignIn& owner, LogLine log);

  /// The request that the object serves from now on, and what cancels it; `cancel` must outlive the request.
  void Begin(const RequestEnvironment& environment, TrackCancel* cancel) {
    environment_ = environment;
    cancel_ = cancel;
  }

  HRESULT get_Map(Ref<carto::Map>* map) override;
  HRESULT get_MapName(std::wstring* name) override;
  HRESULT get_MapServer(Ref<carto::MapServer>* server) override;
  HRESULT get_OutputDirectory(std::wstring* physical_path, std::wstring* virtual_path) override;
  HRESULT NoteOutputFile(std::wstring_view physical_path) override;
  HRESULT GetEnvironmentProperty(std::wstring_view name, std::wstring* value) override;
  HRESULT get_LogLevel(ServerLogLevel* level) override;
  HRESULT Log(ServerLogLevel level, std::wstring_view source, int32_t code, std::wstring_view text,
              double elapsed_seconds) override;
  HRESULT FailFast(std::wstring_view text, int32_t code) override;
  HRESULT get_RequestCancel(Ref<TrackCancel>* cancel) override;
  HRESULT GetOwningSystemSignIn(gp::PortalSignIn* sign_in) override;

  /// The files that the object wrote for the answers since it was last asked, which only those answers name.
  std::vector<std::filesystem::path> TakeOutputFiles() { return std::exchange(output_files_, {}); }

 private:
  /// The map as the server object publishes it, made when it is first asked for; the map server draws it.
  const Ref<carto::Map>& PublishedMap();
  /// What begins each of the service's lines in the log: its name.
  std::wstring ServicePrefix() const;

  std::wstring name_;
  std::filesystem::path output_directory_;
  std::wstring output_url_;
  std::vector<std::filesystem::path> output_files_;
  /// The project's own.
  Ref<carto::Map> map_;
  Ref<carto::Map> published_;
  Ref<carto::MapServer> map_server_;
  RequestEnvironment environment_;
  TrackCancel* cancel_ = nullptr;
  gp::PortalSignIn owner_;
  LogLine log_;
};

/// One service as the REST face sees it: its server object, started on the service's project.
class PublishedServer final : public PublishedService {
 public:
  /// `owner` is the portal that owns the server, with the server's sign-in; its URL is empty when none does.
  PublishedServer(const ServiceConfig& config, const gp::PortalSignIn& owner, ServiceHost::LogLine log);
  ~PublishedServer() override;

  IRZServerProperties& Properties() override { return *properties_; }
  std::wstring Description() override { return description_; }
  std::vector<std::wstring> LayerNames(ServerLayerType type) override;
  std::vector<std::wstring> NetworkDatasetLayerNames() override;
  Ref<IRZContext> FindAnalysisContext(std::wstring_view name) override;
  Ref<NetworkDataset> LayerNetwork(std::wstring_view name) override;
  Ref<IUnknown> CopyLayerSolverParams(std::wstring_view name) override;
  Ref<IRZServerSolverResults> Solve(RestSolveRequest& request, const RequestEnvironment& environment,
                                    TrackCancel& cancel) override;
  IRZServerHost* Host() override { return host_.get(); }
  /// The files that its server object wrote for the answers since it was last asked.
  std::vector<std::filesystem::path> TakeOutputFiles() { return host_->TakeOutputFiles(); }
  bool PortalTravelModes(const RequestEnvironment& environment, Json& modes, std::wstring& default_id) override;
  std::wstring LocateLayer(std::wstring_view layer, Table* locations) override;
  std::vector<std::wstring> RemoteLocateLayerNames() override;
  std::optional<Json> RemoteLocateDescription(std::wstring_view layer) override;
  std::optional<ForwardedAnswer> BrokerLocate(std::wstring_view layer, const Json& request) override;
  /// The answer to one SOAP operation, which `cancel` ends early. Throws HrException with the object's error text
  /// when it fails.
  SoapMessage AnswerSoap(const SoapMessage& request, const RequestEnvironment& environment, TrackCancel& cancel);

 private:
  std::wstring description_;
  Ref<ServiceHost> host_;
  Ref<IRZServer> server_;
  Ref<IRZServerImpl> impl_;
  Ref<IRZServerProperties> properties_;
};

}  // namespace kovu::server
