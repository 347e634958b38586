#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/framework/property_set.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/server.h"
#include "travexor/interfaces/server.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/server/world_index.h"

namespace kovu {

class Messages;
class NetworkDataset;
class SoapMessage;
class SolveTimeLimit;
struct NetworkSchema;
struct IRZServerNetworkDirections;
class TrackCancel;
class XMLSerializeData;
struct IRZContext;
struct IRZDirectionsEngine;
struct IRZServerNetworkDescription;
struct IRZSolver;

namespace carto {
class Layer;
class MapServer;
}  // namespace carto

/// The object of a published network-analysis service. It publishes the route, closest-facility, service-area and
/// OD layers of the service's map and their network dataset layers, and solves requests on them.
///
/// Each published layer has a context of its own, never that of the map. A request solves a copy of it (or of a layer
/// saved under the request's token) that is attached to the published layer for the request, and the layer gets its
/// own context back before Solve returns. So one object serves one request at a time, and requests cannot see each
/// other. The tables of layers are filled once, by Construct, and only read afterwards.
class RZServer final : public Implements<Unknown, IRZServer, IRZServerImpl, IServerObjectExtension, IObjectActivate,
                                         IObjectConstruct, ISoapRequestHandler> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServer, L"RZServer", ErrorSource::kNameAndHelp};

  RZServer();
  ~RZServer() override;

  HRESULT Init(IRZServerHost* host) override;
  HRESULT Shutdown() override;
  HRESULT Construct(PropertySet* properties) override;
  HRESULT Activate() override { return S_OK; }
  HRESULT Deactivate() override { return S_OK; }

  HRESULT GetRZLayerNames(ServerLayerKind kind, Ref<StringArray>* names) override;
  HRESULT GetNetworkDescription(std::wstring_view layer_name, Ref<IUnknown>* description) override;
  HRESULT GetSolverParameters(std::wstring_view layer_name, Ref<IRZServerSolverParams>* parameters) override;
  HRESULT Solve(IRZServerSolverParams* parameters, Ref<IRZServerSolverResults>* results) override;
  HRESULT GetSolverParameters2(std::wstring_view layer_name, std::wstring_view layer_token, bool populate_classes,
                               Ref<IRZServerSolverParams>* parameters) override;

  HRESULT Solve(IRZServerSolverParams* parameters, bool remote, Ref<IRZServerSolverResults>* results) override;
  HRESULT put_RestCallerTimesSolve(bool caller_times) override { return Keep(rest_caller_times_solve_, caller_times); }
  HRESULT get_RestOutputOptions(Ref<PropertySet>* options) override { return Give(options, rest_output_options_); }
  HRESULT get_Properties(Ref<IRZServerProperties>* properties) override { return Give(properties, properties_); }
  HRESULT get_Host(Ref<IRZServerHost>* host) override { return Give(host, host_); }
  HRESULT get_AnalysisLayerNames(std::vector<std::wstring>* names) override;
  HRESULT get_NetworkDatasetLayerNames(std::vector<std::wstring>* names) override;
  HRESULT FindAnalysisLayer(std::wstring_view name, Ref<IRZLayer>* layer) override;
  HRESULT GetDefaultParameters(std::wstring_view name, Ref<IRZServerSolverParams>* parameters) override;
  HRESULT GetNetworkLayer(std::wstring_view name, Ref<carto::NetworkDatasetLayer>* layer) override;
  HRESULT GetPortalTravelModes(Json* modes, std::wstring* default_id) override;
  HRESULT SwizzleLocateToRegion(Table* locations, std::wstring* layer_name) override;
  HRESULT get_RemoteLocateLayerNames(std::vector<std::wstring>* names) override;
  HRESULT LoadCachedLocateDescription(std::wstring_view layer_name, Json* description) override;
  HRESULT BrokerLocate(std::wstring_view layer_name, const Json& request, int32_t* status, std::string* body) override;

  HRESULT HandleSoapRequest(const SoapMessage& request, std::optional<SoapMessage>* response) override;

 private:
  struct PublishedLayer {
    std::wstring name;
    /// The server's own copy, whose context requests borrow.
    Ref<IRZLayer> layer;
    /// The layer of the map that it was published from, which pictures of the map show.
    Ref<carto::Layer> map_layer;
    /// Answers the kind's parameter interface.
    Ref<IRZServerSolverParams> defaults;
  };
  struct NetworkLayer {
    std::wstring name;
    Ref<carto::NetworkDatasetLayer> layer;
  };
  /// The context and token of the layer that a request solves.
  struct SolveSource;

  void LoadAnalysisLayers(carto::Map& map);
  /// Publishes the layer under `name`.
  void AddAnalysisLayer(carto::Layer& map_layer, const std::wstring& name);
  void LoadNetworkDatasetLayers(carto::Map& map);
  const PublishedLayer& FindLayer(std::wstring_view name) const;

  HRESULT SolveLocally(IRZServerSolverParams& parameters, Ref<IRZServerSolverResults>& results);
  /// Throws when the caller may not solve the parameters' kind.
  void CheckSolvePrivilege(IRZServerSolverParams& parameters);
  /// Moves the parameters to the region whose layer serves them; parameters that lie in no one region stay where
  /// they are when partial results are asked for.
  void MoveToRegion(IRZServerSolverParams& parameters);
  /// Throws when the parameters are not of the kind that the published layer solves.
  void RequireParametersOfKind(IRZServerSolverParams& parameters, const PublishedLayer& published,
                               const std::wstring& layer_name);
  /// The context that the request solves, attached to the published layer.
  Ref<IRZContext> AttachContextToSolve(const PublishedLayer& published, IRZServerSolverParams& parameters,
                                       const std::wstring& token);
  /// What the request and the server's settings ask to keep of a solved layer.
  struct LayerKeeping {
    bool on_server = false;   ///< Saved under its token, for later requests.
    bool as_package = false;  ///< Packed up, as the request asks, or the server when debugging or after a failure.
    bool debugging = false;   ///< The server's log is at debug level and keeps the layers it solves.
  };
  /// Throws when the request asks to save the layer on a server that does not allow it.
  LayerKeeping ReadLayerKeeping(IRZServerSolverParams& parameters) const;
  /// Whether the run succeeded and its results tell of no failure of the solve; after a failure, the layer is also
  /// packed up where the server's settings ask for that.
  bool SolvedWell(HRESULT run, const Ref<IRZServerSolverResults>& results, LayerKeeping& keeping) const;
  /// The request's own metrics, where the REST caller does not time the solve itself.
  void EndRequestMetrics(const Ref<IRZServerSolverResults>& results);
  /// S_OK, or the failure to keep the layer, which leaves `saved_name` empty.
  HRESULT KeepSolvedLayer(IRZLayer& layer, std::wstring_view layer_name, const LayerKeeping& keeping,
                          std::wstring& saved_name) const;
  /// Ends the process after a solve that found the data's connections stale or memory short, which it cannot mend.
  void EndProcessIfUnfit(HRESULT run, std::wstring_view layer_name) const;
  HRESULT SolveRemotely(const std::wstring& layer_name, IRZServerSolverParams& parameters,
                        Ref<IRZServerSolverResults>& results);
  HRESULT ExecuteSolve(IRZLayer& layer, IRZServerSolverParams& parameters, Ref<IRZServerSolverResults>& results);
  /// The failure of a request whose time ran out; `log_code` tells whether before or after the solve.
  HRESULT FailForSolveTime(int32_t log_code) const;
  /// The directions of the solved routes, into `output`; S_OK, or the failure of the request.
  HRESULT GenerateDirections(const Ref<IRZContext>& context, const Ref<SolveTimeLimit>& time_limit,
                             const Ref<IUnknown>& output, Messages& messages);
  /// What the solve did, to answer the request: what `Fill` takes of the layer, its messages, its outcome, and the
  /// map and the directions where the request asks for them.
  struct SolveAnswer {
    const Ref<Messages>& messages;
    HRESULT outcome = S_OK;
    const Ref<IUnknown>& directions_output;
  };
  Ref<IRZServerSolverResults> ResultsOfSolve(IRZLayer& layer, IRZSolver& solver, IRZServerSolverParams& parameters,
                                             const SolveAnswer& answer);
  Ref<IRZContext> ContextToSolve(const PublishedLayer& published, IRZServerSolverParams& parameters,
                                 const std::wstring& token);
  void SwitchMetrics(IRZServerSolverParams& parameters);
  void ApplyDefaultOutputPrecision(IUnknown& parameters);
  Ref<IRZServerSolverParams> NewParameters(std::wstring_view layer_name, std::wstring_view token, bool populate_classes,
                                           bool with_descriptions);
  /// With `per_request`, a portal-federated server describes the network anew, with the portal's travel modes.
  Ref<IRZServerNetworkDescription> DescribeNetwork(std::wstring_view layer_name, bool per_request);
  /// The network behind a published layer, and whether the layer's solver gives directions of its routes.
  std::pair<Ref<NetworkDataset>, bool> NetworkBehindLayer(std::wstring_view layer_name) const;
  /// The languages and styles of directions that the server offers for the network.
  Ref<IRZServerNetworkDirections> DescribeDirections(const NetworkSchema& schema) const;
  /// What draws the service's map; null when the host has nothing that does.
  Ref<carto::MapServer> MapServer() const;
  /// The picture of the map with the solved layer in it that the request asks for.
  Ref<IUnknown> ExportSolvedMap(IRZLayer& layer, IRZSolver& solver, IRZServerSolverParams& parameters);
  void LogSolveMessages(const Messages& messages) const;
  void LogServiceUsage(std::wstring_view layer_name, IRZServerSolverResults& results);
  /// The text of a failed solve: its messages' descriptions, each ending with a full stop, two blanks apart.
  HRESULT FailWithMessages(HRESULT code, const Messages& messages) const;
  [[noreturn]] void FailFast(int32_t code, const std::wstring& text) const;

  // The SOAP operations, each from its request's parameters to its answer.
  SoapMessage SoapGetRZLayerNames(const XMLSerializeData& request);
  SoapMessage SoapGetNetworkDescription(const XMLSerializeData& request);
  SoapMessage SoapGetSolverParameters(const XMLSerializeData& request);
  SoapMessage SoapGetSolverParameters2(const XMLSerializeData& request);
  SoapMessage SoapSolve(const XMLSerializeData& request);

  // The store of solved layers, by token.
  std::wstring LayerDirectory() const;
  Ref<IRZLayer> OpenLayer(std::wstring_view token) const;
  void SaveLayerOnServer(IRZLayer& layer, std::wstring_view layer_name, std::wstring& token) const;
  std::wstring SaveLayerPackage(IRZLayer& layer) const;

  Ref<IRZServerHost> host_;
  Ref<IRZServerProperties> properties_;
  Ref<carto::Map> map_;
  std::wstring output_directory_;
  std::wstring virtual_output_directory_;
  std::vector<PublishedLayer> layers_;
  std::vector<NetworkLayer> network_layers_;
  std::vector<Ref<NetworkDataset>> networks_;
  /// The descriptions of the layers' networks, by layer name.
  std::vector<std::pair<std::wstring, Ref<IRZServerNetworkDescription>>> descriptions_;
  Ref<IRZDirectionsEngine> directions_engine_;
  WorldIndex world_index_;
  bool use_portal_travel_modes_ = false;
  /// The owning portal's task that lists its travel modes; found on the first call that asks for them.
  std::wstring travel_modes_url_;
  bool rest_caller_times_solve_ = false;
  /// Written by the REST handler for each request; the directions of a REST solve keep Z values and decimals as these
  /// say, as the rest of its answer does.
  Ref<PropertySet> rest_output_options_;
  /// Of the latest solve, for the usage log.
  double usage_value_ = -1;
  int64_t usage_count_ = -1;
  std::wstring usage_text_;
};

/// A layer of its own for a context: the context, the name, and a sublayer for each class of points, lines or areas,
/// in the order of the context's classes, each drawn by a simple renderer.
Ref<IRZLayer> CreateLayerForContext(IRZContext& context, std::wstring_view name);

/// The token of a solved layer: 32 hexadecimal digits, "_" and the build stamp of its network.
std::wstring CreateLayerToken(int64_t build_stamp);
/// Whether a text from a client has that form, so that it may name a file.
bool IsLayerToken(std::wstring_view token);
/// The build stamp that the token was made on; nothing for a text that is no token.
std::optional<int64_t> LayerTokenBuildStamp(std::wstring_view token);
/// The base, a backslash unless it is empty or ends with a separator, and the name.
std::wstring CombinePath(std::wstring_view base, std::wstring_view name);

}  // namespace kovu
