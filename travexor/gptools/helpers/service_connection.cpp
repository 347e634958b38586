/*
 * Turns the service and portal addresses that a layer stores into an opened GP server, and reads
 * from its parameters which fields and options a request may use. ConnectToRoutingService does all
 * of this in one call. A solve that runs as a job makes a ServiceConnectionContext first, which
 * only cuts up the address, and ReadVRPServiceConnection opens the server later. Both ways cut the
 * address with ServiceAddress::Split and pass the portal through SignInFor, which refuses a portal
 * other than the one in the settings.
 */
#include "travexor/gptools/helpers/service_connection.h"

#include <algorithm>
#include <charconv>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/http/http_client.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/gptools/helpers/service_tasks.h"
#include "travexor/schema/service_input_fields.h"

namespace kovu {
namespace {

constexpr std::wstring_view kRestServices = L"/rest/services/";
constexpr std::wstring_view kServices = L"/services/";
// Has no slash at its end, so an address that goes on after it, with a task name or a query, still
// splits.
constexpr std::wstring_view kGPServer = L"/GPServer";

// Says which of the two fixed lists below, if either, joins the fields that the service lists for
// an input.
enum class FixedFields { kNone, kLocation, kBarrierFactors };

/// The barrier inputs that every kind's task reads after its own, and the fields that they take beside those that the
/// service lists.
struct ServiceInput {
  std::wstring_view name;
  FixedFields fixed;
};

// Every kind looks up all three, whether or not the layer has barriers, so a service that lacks
// one of them fails with E_FAIL.
constexpr ServiceInput kBarrierInputs[] = {
    {L"Point_Barriers", FixedFields::kLocation},
    {L"Line_Barriers", FixedFields::kBarrierFactors},
    {L"Polygon_Barriers", FixedFields::kNone},
};

constexpr std::wstring_view kLocationFields[] = {L"SourceID", L"SourceOID", L"PosAlong", L"SideOfEdge"};
constexpr std::wstring_view kBarrierFactorFields[] = {L"BarrierType", L"ScaledTimeFactor", L"ScaledDistanceFactor",
                                                      L"ScaledCostFactor"};

/// Service parameters that change what a request holds.
constexpr std::wstring_view kAccumulateAttributes = L"Accumulate_Attributes";
// ConnectToRoutingService reads these by position, so a name put in anywhere but at the end would
// shift the flags.
constexpr std::wstring_view kServiceAreaFlags[] = {L"Output_Type", L"Exclude_Sources_from_Polygon_Generation",
                                                   L"Polygon_Detail"};

std::unordered_set<std::wstring> ReadAcceptedInputFields(const Json& parameters, std::wstring_view input,
                                                         FixedFields fixed) {
  const Json* parameter = parameters.Find(input);
  if (!parameter || !parameter->IsObject())
    throw HrException(E_FAIL, L"The routing service has no input \"" + std::wstring(input) + L"\".");
  std::unordered_set<std::wstring> names;
  const Json* default_value = parameter->Find(L"defaultValue");
  // The fixed fields are left out here too: an input without a default value accepts no fields at
  // all.
  if (!default_value || default_value->IsNull()) return names;
  if (const Json* fields = default_value->Find(L"fields"); fields && fields->IsArray())
    for (const Json& field : fields->items()) names.insert(field.Get<std::wstring>(L"name"));
  // Also reached when the default value has no "fields" array, so a point barrier input then
  // accepts just the four location fields. A name that the service lists as well is held once, as
  // this is a set.
  if (fixed == FixedFields::kLocation)
    for (std::wstring_view name : kLocationFields) names.emplace(name);
  if (fixed == FixedFields::kBarrierFactors)
    for (std::wstring_view name : kBarrierFactorFields) names.emplace(name);
  return names;
}

// The parser's exception is the answer. Only HrException is taken as "no URL"; anything else
// passes through to the caller.
bool IsUrl(std::wstring_view text) {
  try {
    http::Url::Parse(ToUtf8(text));
    return true;
  } catch (const HrException&) {
    return false;
  }
}

/// A version such as 10.9, held as a number or as a text with a point, whatever the user's locale.
double ReadRestVersion(const Json& description) {
  const Json* version = description.Find(L"restVersion");
  if (!version || version->IsNull()) return 0;
  if (version->IsNumber()) return version->AsDouble();
  if (version->IsString()) {
    std::string text = ToUtf8(Trim(version->AsString()));
    double value = 0;
    // The whole text must be read: "10.9" gives 10.9, while "10.9.1" stops at the second point and
    // falls through to the throw, as an empty text does. The text is trimmed before because
    // from_chars skips no leading spaces.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size()) return value;
  }
  throw HrException(E_FAIL, L"The routing service's version \"" + version->ToString() + L"\" is no number.");
}

}  // namespace

std::wstring BuildServiceUrl(std::wstring address) {
  if (size_t at = address.find(kRestServices); at != std::wstring::npos)
    address.replace(at, kRestServices.size(), kServices);
  return address;
}

std::optional<ServiceAddress> ServiceAddress::Split(std::wstring_view service_url) {
  // Normalized before the search because "/services/" also occurs inside "/rest/services/": a raw
  // REST address would split as well, but with "/rest" left in its services root.
  ServiceAddress address{.normalized_url = BuildServiceUrl(std::wstring(service_url))};
  const std::wstring& url = address.normalized_url;
  size_t services = url.find(kServices);
  size_t server = url.find(kGPServer);
  // The last test also catches markers that share a slash. In "/services/GPServer" the first ends
  // at 10 and the second begins at 9, so there is no name; in "/services/A/GPServer" the second
  // begins at 11, which leaves the one character "A".
  if (services == std::wstring::npos || server == std::wstring::npos || services + kServices.size() >= server)
    return std::nullopt;
  address.services_root = url.substr(0, services + kServices.size());
  address.gp_server_url = url.substr(0, server + kGPServer.size());
  address.service_name = url.substr(services + kServices.size(), server - services - kServices.size());
  return address;
}

std::wstring_view VRPServiceTaskName(SolverKind kind) { return RoutingServiceKindOf(kind).job_task; }

// Nothing is opened here, so a wrong portal shows only in ReadVRPServiceConnection. The messages,
// tracker and progressor are held as bare pointers and must outlive the context.
ServiceConnectionContext::ServiceConnectionContext(SolverKind kind, const RoutingServiceSource& service_source,
                                                   Ref<SpatialReference> reference, Messages* reporter,
                                                   TrackCancel* track_cancel)
    : messages(reporter),
      cancel(track_cancel),
      progressor(track_cancel ? track_cancel->Progressor().get() : nullptr),
      layer_reference(std::move(reference)),
      solver_kind(kind),
      task_name(VRPServiceTaskName(kind)) {
  // Addresses are kept only when both are there, as the layer's data source gives them.
  if (service_source.portal_url.empty() || service_source.service_url.empty()) return;
  source = service_source;
  if (std::optional<ServiceAddress> split = ServiceAddress::Split(source.service_url)) {
    address = *std::move(split);
  } else {
    address.normalized_url = BuildServiceUrl(source.service_url);
  }
}

RoutingServiceSource RoutingServiceSource::Of(const NetworkDescription& network) {
  const auto* service = dynamic_cast<const ServiceNetworkDescription*>(&network);
  if (!service || !network.IsService()) throw HrException(E_UNEXPECTED, L"The network is no routing service.");
  // Follows the order of the struct's fields. Both are wide strings, so swapping them would still
  // compile.
  return {service->service_url, service->portal_url};
}

// Names are compared exactly, case included. The pointer leads into `inputs` and holds only while
// that vector is neither changed nor destroyed.
const std::unordered_set<std::wstring>* AcceptedServiceFields::Find(std::wstring_view input) const {
  for (const auto& [name, fields] : inputs)
    if (name == input) return &fields;
  return nullptr;
}

std::wstring ShownAddress(std::wstring_view address) {
  return FromUtf8(http::MaskUserInfo(http::MaskQuery(ToUtf8(address))));
}

std::wstring WithoutPathSlash(std::wstring_view address) {
  std::wstring text(address);
  // With no query or fragment the search gives npos, which the minimum turns into the text's
  // length.
  size_t path_end = std::min(text.find_first_of(L"?#"), text.size());
  const size_t kept = path_end;
  while (path_end > 0 && text[path_end - 1] == L'/') --path_end;
  // For "home/?a=1" the path ends at 5 and is cut back to 4, so one character goes and "home?a=1"
  // remains. Several slashes in a row all go.
  return text.erase(path_end, kept - path_end);
}

gp::PortalSignIn SignInFor(std::wstring_view portal_url) {
  gp::PortalSignIn sign_in = gp::PortalSignIn::FromSettings();
  if (portal_url.empty()) return sign_in;
  // Case and closing slashes do not matter, but the scheme does: the same host under "http" and
  // "https" counts as two portals.
  if (!EqualsNoCase(WithoutPathSlash(portal_url), WithoutPathSlash(sign_in.portal_url)))
    throw HrException(E_ACCESSDENIED, L"The layer's service belongs to the portal " + ShownAddress(portal_url) +
                                          L", which is not the one signed in to. Sign in to it first.");
  sign_in.portal_url = portal_url;
  return sign_in;
}

double ReadServiceRestVersion(const gp::GPServer& server) { return ReadRestVersion(server.Description()); }

Json ReadServiceParameters(const gp::GPServer& server) {
  Json parameters = Json::Object();
  const Json* tasks = server.Description().Find(L"tasks");
  // The empty object is no error yet; ReadAcceptedServiceFields fails on the first input that it
  // looks up in it.
  if (!tasks || !tasks->IsArray()) return parameters;
  for (const Json& task : tasks->items()) {
    if (!task.IsString()) continue;
    Json info = server.TaskInfo(task.AsString());
    for (const Json& parameter : info[L"parameters"].items()) {
      std::wstring name = parameter.Get<std::wstring>(L"name");
      // When several tasks have a parameter of the same name, the one of the task listed first is
      // kept.
      if (!name.empty() && !parameters.Has(name)) parameters.Set(name, parameter);
    }
  }
  return parameters;
}

AcceptedServiceFields ReadAcceptedServiceFields(SolverKind kind, const Json& parameters) {
  AcceptedServiceFields accepted;
  std::vector<ServiceInput> inputs;
  for (const std::wstring_view name : ServiceLocatedInputs(kind)) inputs.push_back({name, FixedFields::kLocation});
  inputs.insert(inputs.end(), std::begin(kBarrierInputs), std::end(kBarrierInputs));
  // One missing input fails the whole read, so a caller never gets a partial list.
  for (const ServiceInput& input : inputs)
    accepted.inputs.emplace_back(std::wstring(input.name),
                                 ReadAcceptedInputFields(parameters, input.name, input.fixed));
  return accepted;
}

// The addresses are checked before anything is opened. The kind is first looked at once the
// parameters are read, so a kind without a synchronous task is refused only after the server was
// opened.
RoutingServiceConnection ConnectToRoutingService(SolverKind kind, const RoutingServiceSource& source,
                                                 TrackCancel* cancel) {
  if (!IsUrl(source.service_url))
    throw HrException(E_UNEXPECTED,
                      L"The routing service's address \"" + ShownAddress(source.service_url) + L"\" is no URL.");
  std::optional<ServiceAddress> address = ServiceAddress::Split(source.service_url);
  if (!address)
    throw HrException(E_INVALIDARG,
                      L"The address \"" + ShownAddress(source.service_url) + L"\" names no GP service of a server.");
  if (!IsUrl(source.portal_url))
    throw HrException(E_UNEXPECTED, L"The portal's address \"" + ShownAddress(source.portal_url) + L"\" is no URL.");

  RoutingServiceConnection connection;
  connection.server =
      gp::GPServer::Open(SignInFor(source.portal_url), address->services_root, address->service_name, cancel);
  Json parameters = ReadServiceParameters(*connection.server);
  connection.accepted_fields = ReadAcceptedServiceFields(kind, parameters);
  connection.flags.accumulate_attributes = parameters.Has(kAccumulateAttributes);
  // `parameters` joins those of every task of the service, so such a name may come from a task
  // that this kind does not run. The three flags therefore stay false for kinds that do not read
  // polygon settings.
  if (RoutingServiceKindOf(kind).reads_polygon_settings) {
    connection.flags.output_type = parameters.Has(kServiceAreaFlags[0]);
    connection.flags.exclude_sources_from_polygon_generation = parameters.Has(kServiceAreaFlags[1]);
    connection.flags.polygon_detail = parameters.Has(kServiceAreaFlags[2]);
  }
  connection.rest_version = ReadServiceRestVersion(*connection.server);
  return connection;
}

void ReadVRPServiceConnection(ServiceConnectionContext& context) {
  // The two steps are guarded apart: if reading the task fails, the opened server stays in the
  // context and a repeated call asks for the parameters alone.
  if (!context.server) {
    context.server = gp::GPServer::Open(SignInFor(context.source.portal_url), context.address.services_root,
                                        context.address.service_name, context.cancel);
  }
  if (!context.task_parameters) {
    Json info = context.server->TaskInfo(context.task_name);
    context.task_parameters = info[L"parameters"];
  }
}

}  // namespace kovu
