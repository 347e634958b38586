#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ref.h"
#include "travexor/server/request_environment.h"

namespace kovu {

class Json;
class NetworkDataset;
class Table;
class TrackCancel;
struct IRZContext;
struct IRZServerHost;
struct IRZServerProperties;
struct IRZServerSolverResults;
struct RestSolveRequest;

/// An answer that another server gave to a request forwarded there: its HTTP status and its body as it came.
struct ForwardedAnswer {
  int status = 200;
  std::string body;
};

/// The kinds of layer that a service publishes, by the numbers that clients see.
enum class ServerLayerType : uint32_t { kRoute = 0, kClosestFacility = 1, kServiceArea = 2, kODCostMatrix = 3 };

/// What the REST face asks of the server object that publishes one service's layers. One request at a time.
class PublishedService {
 public:
  virtual ~PublishedService() = default;

  virtual IRZServerProperties& Properties() = 0;
  /// The description in the service's configuration; empty when it has none.
  virtual std::wstring Description() = 0;
  /// In the order of the map.
  virtual std::vector<std::wstring> LayerNames(ServerLayerType type) = 0;
  virtual std::vector<std::wstring> NetworkDatasetLayerNames() = 0;
  /// The context of the analysis layer as published; null when the service has no analysis layer of that name.
  virtual Ref<IRZContext> FindAnalysisContext(std::wstring_view name) = 0;
  /// The network of an analysis layer or of a network dataset layer. Throws when there is none.
  virtual Ref<NetworkDataset> LayerNetwork(std::wstring_view name) = 0;
  /// A private copy of the layer's solver parameters, which the request then changes freely. Throws E_INVALIDARG
  /// with a message for an unknown layer.
  virtual Ref<IUnknown> CopyLayerSolverParams(std::wstring_view name) = 0;
  /// Solves the request on a copy of its layer, within the user's privileges, the service's limits and the time
  /// limit, which `cancel` carries.
  virtual Ref<IRZServerSolverResults> Solve(RestSolveRequest& request, const RequestEnvironment& environment,
                                            TrackCancel& cancel) = 0;
  /// Where the service logs, such as the request's performance metrics; null for nowhere.
  virtual IRZServerHost* Host() = 0;
  /// The travel modes that the portal owning the server configures, as its JSON array, and its default mode's ID;
  /// false when it offers none.
  virtual bool PortalTravelModes(const RequestEnvironment& environment, Json& modes, std::wstring& default_id) = 0;
  /// The layer that a locate request for `layer` goes to: for the world's network dataset layer, that of the region
  /// of the first location.
  virtual std::wstring LocateLayer(std::wstring_view layer, Table* locations) = 0;
  /// The network dataset layers that other servers hold for the service, as its world index places regions there.
  virtual std::vector<std::wstring> RemoteLocateLayerNames() = 0;
  /// How the server of such a layer describes it; none when that cannot be had.
  virtual std::optional<Json> RemoteLocateDescription(std::wstring_view layer) = 0;
  /// The answer of the server of such a layer to a locate request; none when the layer lies on this server.
  virtual std::optional<ForwardedAnswer> BrokerLocate(std::wstring_view layer, const Json& request) = 0;
};

}  // namespace kovu
