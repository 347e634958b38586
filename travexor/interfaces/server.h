#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ref.h"

// The server object: what a host gives it, and what the host's SOAP and REST handlers call on it.

namespace kovu {

class Messages;
class PropertySet;
class SoapMessage;
class StringArray;
class Table;
class TrackCancel;
struct IRZLayer;
struct IRZServerLocations;
struct IRZServerProperties;
struct IRZServerSolverParams;
struct IRZServerSolverResults;
class Json;

namespace gp {
struct PortalSignIn;
}

namespace carto {
class Map;
class MapServer;
class NetworkDatasetLayer;
}  // namespace carto

/// The kinds of analysis that a service publishes, as clients number them.
enum class ServerLayerKind : int32_t { kRoute = 0, kClosestFacility = 1, kServiceArea = 2, kODCostMatrix = 3 };

/// How loud a line of the server log is: 1 is an error, 100 is debugging.
enum class ServerLogLevel : int32_t { kError = 1, kWarning = 2, kInfo = 3, kFine = 4, kVerbose = 5, kDebug = 100 };

/// What the host that runs a server object tells it: the service's map and output folder, the request in hand, and
/// where its log goes. One host serves one request at a time to one server object.
struct IRZServerHost : virtual IUnknown {
  static constexpr Iid<IRZServerHost> kIid{};

  /// The project's map that holds the published layers; S_FALSE with null when the service has none.
  virtual HRESULT get_Map(Ref<carto::Map>* map) = 0;
  /// The name under which the service publishes its map.
  virtual HRESULT get_MapName(std::wstring* name) = 0;
  /// What draws pictures of the very map that get_Map gives; S_FALSE with null when the host has none.
  virtual HRESULT get_MapServer(Ref<carto::MapServer>* server) = 0;
  /// The folder where answers are written for download, and the URL, or URL path, under which it is served. Both
  /// empty when there is none.
  virtual HRESULT get_OutputDirectory(std::wstring* physical_path, std::wstring* virtual_path) = 0;
  /// That the object wrote the file at `physical_path` into the output folder for the client of the request in hand
  /// to fetch, such as a layer package. Only the answer names it, so the host removes it should that answer not reach
  /// the client.
  virtual HRESULT NoteOutputFile(std::wstring_view physical_path) = 0;
  /// A property of the server or of the request in hand; S_FALSE with an empty text when it is absent. The names:
  /// "requestProperties" (JSON text with the caller's "privileges"), "RequestContextURL", "OwningSystemURL",
  /// "IsVeyrant", "MachineName" and "ProcessId".
  virtual HRESULT GetEnvironmentProperty(std::wstring_view name, std::wstring* value) = 0;
  /// The most detailed level that the log keeps.
  virtual HRESULT get_LogLevel(ServerLogLevel* level) = 0;
  /// `elapsed_seconds` is negative when the entry times nothing.
  virtual HRESULT Log(ServerLogLevel level, std::wstring_view source, int32_t code, std::wstring_view text,
                      double elapsed_seconds) = 0;
  /// Ends the process, so that the host starts a fresh one; it does not return.
  virtual HRESULT FailFast(std::wstring_view text, int32_t code) = 0;
  /// What cancels the request in hand, as the host's own time limit for requests does; S_FALSE with null when the
  /// host never cancels.
  virtual HRESULT get_RequestCancel(Ref<TrackCancel>* cancel) = 0;
  /// How this server signs in to the system that owns it: the system's address, the server's token and the
  /// certificates it trusts; S_FALSE when no system owns it.
  virtual HRESULT GetOwningSystemSignIn(gp::PortalSignIn* sign_in) = 0;
};

/// The life of a server object in its host: Init, Construct once, then Activate and Deactivate around each request,
/// and Shutdown at the end.
struct IServerObjectExtension : virtual IUnknown {
  static constexpr Iid<IServerObjectExtension> kIid{};

  virtual HRESULT Init(IRZServerHost* host) = 0;
  virtual HRESULT Shutdown() = 0;
};

struct IObjectConstruct : virtual IUnknown {
  static constexpr Iid<IObjectConstruct> kIid{};

  /// Starts the service with its configured properties.
  virtual HRESULT Construct(PropertySet* properties) = 0;
};

struct IObjectActivate : virtual IUnknown {
  static constexpr Iid<IObjectActivate> kIid{};

  virtual HRESULT Activate() = 0;
  virtual HRESULT Deactivate() = 0;
};

/// The operations of a network-analysis service.
struct IRZServer : virtual IUnknown {
  static constexpr Iid<IRZServer> kIid{"{7D270900-1F97-4C6F-8505-D6AFCF807BB6}"};

  /// The published layers of one kind, in the order of the map.
  virtual HRESULT GetRZLayerNames(ServerLayerKind kind, Ref<StringArray>* names) = 0;
  virtual HRESULT GetNetworkDescription(std::wstring_view layer_name, Ref<IUnknown>* description) = 0;
  /// A new parameter object of the layer's kind, filled from the layer as published, with a default map and image
  /// description.
  virtual HRESULT GetSolverParameters(std::wstring_view layer_name, Ref<IRZServerSolverParams>* parameters) = 0;
  virtual HRESULT Solve(IRZServerSolverParams* parameters, Ref<IRZServerSolverResults>* results) = 0;
  /// As GetSolverParameters, without the descriptions; with a token, of the layer saved under it. With
  /// `populate_classes` the answer's input sets hold the rows of the layer's classes.
  virtual HRESULT GetSolverParameters2(std::wstring_view layer_name, std::wstring_view layer_token,
                                       bool populate_classes, Ref<IRZServerSolverParams>* parameters) = 0;
};

/// What the server's own handlers reach besides IRZServer.
struct IRZServerImpl : virtual IUnknown {
  static constexpr Iid<IRZServerImpl> kIid{"{349743EE-3B44-4A6E-A14D-889158E5EFCC}"};

  /// `remote` is true when another server object forwards the request.
  virtual HRESULT Solve(IRZServerSolverParams* parameters, bool remote, Ref<IRZServerSolverResults>* results) = 0;

  /// While set, the caller resets and writes the performance metrics itself, and Solve leaves them alone; the
  /// directions of the answer then follow the REST output options.
  virtual HRESULT put_RestCallerTimesSolve(bool caller_times) = 0;
  /// The options of the answers of REST solves, which the REST handler writes for each request: "writeCurves",
  /// "returnGeometryZ", "geometryPrecision", "geometryPrecisionZ" and "geometryPrecisionM". The server object's own.
  virtual HRESULT get_RestOutputOptions(Ref<PropertySet>* options) = 0;
  virtual HRESULT get_Properties(Ref<IRZServerProperties>* properties) = 0;
  /// Null before Init and after Shutdown.
  virtual HRESULT get_Host(Ref<IRZServerHost>* host) = 0;

  /// The published analysis layers and the network dataset layers, each in the order of the map.
  virtual HRESULT get_AnalysisLayerNames(std::vector<std::wstring>* names) = 0;
  virtual HRESULT get_NetworkDatasetLayerNames(std::vector<std::wstring>* names) = 0;
  /// E_INVALIDARG, with a description, for an empty or unknown name.
  virtual HRESULT FindAnalysisLayer(std::wstring_view name, Ref<IRZLayer>* layer) = 0;
  /// The parameters that the layer was published with. Requests change a copy, never this object.
  virtual HRESULT GetDefaultParameters(std::wstring_view name, Ref<IRZServerSolverParams>* parameters) = 0;
  /// E_UNEXPECTED for a name that is not a network dataset layer of the map.
  virtual HRESULT GetNetworkLayer(std::wstring_view name, Ref<carto::NetworkDatasetLayer>* layer) = 0;
  /// The travel modes that the owning portal configures, as its JSON array, and its default mode's ID; S_FALSE when
  /// the portal offers none, and the network's own modes hold.
  virtual HRESULT GetPortalTravelModes(Json* modes, std::wstring* default_id) = 0;
  /// A locate request for the world's network dataset layer goes to the layer of the region of its first location;
  /// any other layer name stays as it is.
  virtual HRESULT SwizzleLocateToRegion(Table* locations, std::wstring* layer_name) = 0;
  /// The regional network dataset layers that the world index places on other servers, in its order.
  virtual HRESULT get_RemoteLocateLayerNames(std::vector<std::wstring>* names) = 0;
  /// The description of such a layer, as its own server gives it.
  virtual HRESULT LoadCachedLocateDescription(std::wstring_view layer_name, Json* description) = 0;
  /// A locate request for such a layer, answered by its own server: that answer's HTTP status and body as they came.
  /// S_FALSE, with nothing sent, for a layer that is not remote.
  virtual HRESULT BrokerLocate(std::wstring_view layer_name, const Json& request, int32_t* status,
                               std::string* body) = 0;
};

/// What a host hands the SOAP requests of a service to: the operation out of the request's envelope, and the
/// operation's answer, which the host puts into the response's envelope.
struct ISoapRequestHandler : virtual IUnknown {
  static constexpr Iid<ISoapRequestHandler> kIid{"{0B6B5B8E-6C7A-4C2B-9E0A-3C8D6F2A7E41}"};

  /// The answer is set only on success; a failure leaves its description as the thread's error info.
  virtual HRESULT HandleSoapRequest(const SoapMessage& request, std::optional<SoapMessage>* response) = 0;
};

}  // namespace kovu
