#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/geoprocessing/gp_server.h"
#include "travexor/interfaces/enums/solver_settings.h"

// The connection of one solve to the routing service that an analysis layer's network data source names.
namespace kovu {

class Messages;
class SpatialReference;
class StepProgressor;
class TrackCancel;

class NetworkDescription;

/// Where a routing service is, as the layer's network data source stores it.
struct RoutingServiceSource {
  std::wstring service_url;  ///< ".../rest/services/Folder/Name/GPServer" or ".../services/Folder/Name/GPServer".
  std::wstring portal_url;   ///< The portal that federates the service's server.

  /// Throws E_UNEXPECTED for a description of stored data rather than of a routing service.
  static RoutingServiceSource Of(const NetworkDescription& network);
};

/// A service address cut where the services root and the GP server end. Markers are compared exactly.
struct ServiceAddress {
  std::wstring normalized_url;  ///< The first "/rest/services/" made "/services/".
  std::wstring services_root;   ///< Up to and with the first "/services/".
  std::wstring gp_server_url;   ///< Up to and with the first "/GPServer".
  std::wstring service_name;    ///< Between the two: "Folder/Name" or "Name".

  /// None unless both markers occur, "/services/" first, with a name between them.
  static std::optional<ServiceAddress> Split(std::wstring_view service_url);
};

/// The first "/rest/services/" of an address made "/services/".
std::wstring BuildServiceUrl(std::wstring address);

/// The task of a solver kind that runs as a job of its own: vehicle routing and last-mile delivery; empty for others.
std::wstring_view VRPServiceTaskName(SolverKind kind);

/// Everything one vehicle-routing or last-mile service solve knows of its service. Made on the solving thread, and
/// used by it alone.
struct ServiceConnectionContext {
  ServiceConnectionContext(SolverKind kind, const RoutingServiceSource& source, Ref<SpatialReference> layer_reference,
                           Messages* messages, TrackCancel* cancel);

  Messages* messages;          ///< Where job messages go; may be null.
  TrackCancel* cancel;         ///< May be null.
  StepProgressor* progressor;  ///< The cancel tracker's; may be null.
  Ref<SpatialReference> layer_reference;
  SolverKind solver_kind = SolverKind::kNone;
  RoutingServiceSource source;
  ServiceAddress address;  ///< Empty parts when the address does not split.
  std::wstring task_name;

  Ref<gp::GPServer> server;             ///< Null until `ReadVRPServiceConnection`.
  std::optional<Json> task_parameters;  ///< The task's "parameters", once read.
  std::vector<gp::JobOutput> job_results;
  bool has_job_results = false;
  gp::JobStatus final_status = gp::JobStatus::kNew;
};

/// Opens the context's GP server and reads its task's parameters, each once. Throws what the portal or the server
/// answered; a second call on a complete context does nothing.
void ReadVRPServiceConnection(ServiceConnectionContext& context);

/// The field names that each input of a synchronous task accepts, read from the service's parameters. One set per
/// input name: an input of that name in another task has its own set, since each solve reads them anew.
struct AcceptedServiceFields {
  std::vector<std::pair<std::wstring, std::unordered_set<std::wstring>>> inputs;

  /// Null for an input that the service did not describe.
  const std::unordered_set<std::wstring>* Find(std::wstring_view input) const;
};

/// The service parameter flags that request builders read: whether the task has such a parameter.
struct ServiceParameterFlags {
  bool accumulate_attributes = false;
  bool output_type = false;                              ///< Service areas only.
  bool exclude_sources_from_polygon_generation = false;  ///< Service areas only.
  bool polygon_detail = false;                           ///< Service areas only.
};

/// An opened routing service for a synchronous solve.
struct RoutingServiceConnection {
  Ref<gp::GPServer> server;
  double rest_version = 0;
  AcceptedServiceFields accepted_fields;
  ServiceParameterFlags flags;
};

/// Connects a route, closest-facility, service-area, cost-matrix or location-allocation layer to its service. Throws
/// E_INVALIDARG for an address that does not split and for vehicle routing, E_UNEXPECTED for addresses that are no
/// URLs and for last-mile delivery, and E_FAIL when the portal does not connect or the version is no number.
RoutingServiceConnection ConnectToRoutingService(SolverKind kind, const RoutingServiceSource& source,
                                                 TrackCancel* cancel = nullptr);

/// The REST version of a server, such as 10.9; 0 when it does not say. Throws E_FAIL for a version that is no number.
double ReadServiceRestVersion(const gp::GPServer& server);

/// The parameters of every task of a service, as an object by parameter name.
Json ReadServiceParameters(const gp::GPServer& server);

/// Reads the accepted field sets of a solver kind from the service's parameters. Throws E_INVALIDARG for vehicle
/// routing, E_UNEXPECTED for kinds without a synchronous task, and E_FAIL for an input that the service lacks.
AcceptedServiceFields ReadAcceptedServiceFields(SolverKind kind, const Json& parameters);

/// A portal's or a service's address as messages name it: a user part before its host, which can hold a password, and
/// each value of its query, which can hold a token, shown as "***".
std::wstring ShownAddress(std::wstring_view address);

/// The address without the "/" that ends its path, before any query, for comparing one portal with another.
std::wstring WithoutPathSlash(std::wstring_view address);

/// The sign-in of the settings, for the portal that a layer names. Throws E_ACCESSDENIED when the layer names another
/// portal than the settings, since the token is not sent to a portal that the user did not choose.
gp::PortalSignIn SignInFor(std::wstring_view portal_url);

}  // namespace kovu
