/*
 * Answers the REST requests for one published service, from its root description down to solving
 * on a layer. Answer checks the format and the path first, then picks the method by the number of
 * path parts: none for the root, one for the list of layers, two for a layer, three for an
 * operation. The methods report failure by throwing, and Answer turns the exception into a JSON
 * error with a matching HTTP status. Layer describes a single layer and the local entries of the
 * lists alike, while descriptions of remote layers come ready from the service object.
 */
#include "travexor/server/rest/rest_service.h"

#include <algorithm>
#include <array>

#include "platform/com/error.h"
#include "platform/framework/arrays.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/network_dataset.h"
#include "platform/network/network_description.h"
#include "travexor/context/messages.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/server.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/server_results.h"
#include "travexor/interfaces/solver.h"
#include "travexor/server/enumeration_names.h"
#include "travexor/server/messages.h"
#include "travexor/server/performance_metrics.h"
#include "travexor/server/privileges.h"
#include "travexor/server/rest/apply_request.h"
#include "travexor/server/rest/layer_description.h"
#include "travexor/server/rest/locate.h"
#include "travexor/server/rest/published_service.h"
#include "travexor/server/rest/request_log.h"
#include "travexor/server/rest/service_limits.h"
#include "travexor/server/rest/solve_request.h"
#include "travexor/server/rest/solve_response.h"
#include "travexor/server/service_limits.h"
#include "travexor/server/solve_time_limit.h"

namespace kovu {
namespace {

/// A request for something the service does not have: the system's code for a file that is not there.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070002);

constexpr std::wstring_view kSolveOperations[] = {L"solve", L"solveServiceArea", L"solveClosestFacility",
                                                  L"solveODCostMatrix"};

struct LayerKind {
  ServerLayerType type;
};

/// The kinds in the order in which the collection lists them.
constexpr std::array kLayerKinds{
    LayerKind{ServerLayerType::kRoute},
    LayerKind{ServerLayerType::kServiceArea},
    LayerKind{ServerLayerType::kClosestFacility},
    LayerKind{ServerLayerType::kODCostMatrix},
};

// Exact codes come before the range test, so that a code inside the range can have a status of its
// own. E_INVALIDARG (0x80070057) lies outside the range and has to be named. For 0x80045016 the
// mask leaves 0x80040000, which gives 400; a code matched nowhere gives 500.
int HttpStatusOf(HRESULT code) {
  if (code == kPrivilegeMissing) return 403;
  if (code == kNotFound) return 404;
  if (code == E_NOTIMPL) return 501;
  if (code == E_INVALIDARG || code == E_UNEXPECTED || code == E_POINTER) return 400;
  // The module's own codes say what is wrong with the request, or with what it asks of the network.
  if ((static_cast<uint32_t>(code) & 0xFFFF0000u) == 0x80040000u) return 400;
  return 500;
}

// Answer reads the path by position, so empty parts must not count: "networkLayers" followed by an
// empty part, as a trailing slash can give, still means the list of layers.
std::vector<std::wstring> WithoutEmptySegments(const std::vector<std::wstring>& segments) {
  std::vector<std::wstring> parts;
  for (const std::wstring& part : segments) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

Json Names(const std::vector<std::wstring>& names) { return Json(names); }

// Must accept no name that Answer does not handle: a third path part that passes here and is
// neither retrieveTravelModes nor locate goes to Solve, whichever of the solve names it is.
bool IsOperation(std::wstring_view name) {
  return EqualsNoCase(name, L"retrieveTravelModes") || EqualsNoCase(name, L"locate") ||
         std::ranges::any_of(kSolveOperations, [&](std::wstring_view solve) { return EqualsNoCase(name, solve); });
}

}  // namespace

RestAnswer RestErrorAnswer(HRESULT code, std::wstring_view description) {
  return RestErrorAnswer(HttpStatusOf(code), code, description);
}

// The HTTP status also goes into the body as "code", while the HRESULT goes into "details" as
// eight hex digits. It is cast to unsigned first, since a failure code is negative as a signed
// number: kNotFound is written as 0x80070002.
RestAnswer RestErrorAnswer(int status, HRESULT code, std::wstring_view description) {
  Json details = Json::Array();
  details.Add(Format(L"0x{:08X}", static_cast<uint32_t>(code)));
  const std::wstring message = FailureDescription(code, description);
  Json error = Json::Object();
  error.Set(L"code", status)
      .Set(L"message", message.empty() ? std::wstring(L"The request failed.") : message)
      .Set(L"details", std::move(details));
  return {status, Json::Object().Set(L"error", std::move(error))};
}

RestAnswer RestService::Answer(const RestCall& call) {
  try {
    if (!EqualsNoCase(call.format, L"json") && !EqualsNoCase(call.format, L"pjson")) {
      throw HrException(E_INVALIDARG, Format(L"The output format \"{}\" is not supported; use \"json\".", call.format));
    }
    const std::vector<std::wstring> path = WithoutEmptySegments(call.resource);
    if (!path.empty() && (!EqualsNoCase(path[0], L"networkLayers") || path.size() > 3)) {
      throw HrException(kNotFound, Format(L"The service has no resource \"{}\".", Join(call.resource, L"/")));
    }
    if (path.size() == 3 && !IsOperation(path[2])) {
      throw HrException(kNotFound, Format(L"Layer [{}] has no operation \"{}\".", path[1], path[2]));
    }
    // The layer is looked up before the refusal is returned, so that a request for an unknown
    // layer is told of that rather than of its body. A path without a layer gets the refusal at
    // once.
    if (call.refused_body) {
      if (path.size() > 1) FindLayer(path[1]);
      return *call.refused_body;
    }
    if (path.empty()) return {200, Root()};
    if (path.size() == 1) return {200, NetworkLayers(false)};
    const std::wstring& layer = path[1];
    if (path.size() == 2) return {200, Layer(layer)};
    // A request without parameters counts as an empty object. Text that parses to an array or a
    // number is refused too, as the operations take an object of named parameters.
    const std::optional<Json> input = Json::TryParse(call.input.empty() ? L"{}" : call.input);
    if (!input || !input->IsObject()) throw HrException(E_INVALIDARG, L"The request's parameters are no JSON object.");
    const std::wstring& operation = path[2];
    if (EqualsNoCase(operation, L"retrieveTravelModes")) return {200, RetrieveTravelModes(layer, call.environment)};
    if (EqualsNoCase(operation, L"locate")) return RestLocate(service_, layer, *input, call.environment);
    return {200, Solve(layer, *input, call)};
  } catch (...) {
    const HRESULT code = HResultFromCurrentException();
    // The host answers this one itself: a process that ran out of memory may still hold it, and must stop serving.
    if (code == E_OUTOFMEMORY) throw;
    std::optional<ErrorInfo> info = GetErrorInfo();
    return RestErrorAnswer(code, info ? info->description : std::wstring());
  }
}

Json RestService::Root() {
  Json contents = Json::Object();
  contents.Set(L"currentVersion", kRestVersion).Set(L"currentBuild", kCurrentBuild);
  const std::wstring description = service_.Description();
  contents.Set(L"serviceDescription", description.empty() ? Json() : Json(description));
  contents.Set(L"routeLayers", Names(service_.LayerNames(ServerLayerType::kRoute)));
  contents.Set(L"serviceAreaLayers", Names(service_.LayerNames(ServerLayerType::kServiceArea)));
  contents.Set(L"closestFacilityLayers", Names(service_.LayerNames(ServerLayerType::kClosestFacility)));
  contents.Set(L"odCostMatrixLayers", Names(service_.LayerNames(ServerLayerType::kODCostMatrix)));
  contents.Set(L"networkDatasetLayers", Names(NetworkDatasetLayerNames()));
  contents.Set(L"serviceLimits", ServiceLimits(service_.Properties(), std::nullopt));
  Json resources = Json::Array();
  resources.Add(Json::Object().Set(L"name", L"networkLayers").Set(L"contents", NetworkLayers(true)));
  Json root = Json::Object();
  root.Set(L"name", L"RZServer").Set(L"contents", std::move(contents)).Set(L"resources", std::move(resources));
  return root;
}

// With aggregate, each description is wrapped in an object with "name" and "contents", as the
// root's resources need; without it, the descriptions stand bare in the array. An exception from
// Layer ends the whole listing.
Json RestService::NetworkLayers(bool aggregate) {
  Json layers = Json::Array();
  const auto add = [&](const std::wstring& name, Json description) {
    if (aggregate) {
      layers.Add(Json::Object().Set(L"name", name).Set(L"contents", std::move(description)));
    } else {
      layers.Add(std::move(description));
    }
  };
  for (const LayerKind& kind : kLayerKinds) {
    for (const std::wstring& name : service_.LayerNames(kind.type)) add(name, Layer(name));
  }
  for (const std::wstring& name : service_.NetworkDatasetLayerNames()) add(name, Layer(name));
  // A remote layer whose server cannot describe it is left out.
  for (const std::wstring& name : service_.RemoteLocateLayerNames()) {
    if (std::optional<Json> description = service_.RemoteLocateDescription(name)) add(name, std::move(*description));
  }
  return Json::Object().Set(L"networkLayers", std::move(layers));
}

std::vector<std::wstring> RestService::NetworkDatasetLayerNames() {
  std::vector<std::wstring> names = service_.NetworkDatasetLayerNames();
  for (std::wstring& name : service_.RemoteLocateLayerNames()) names.push_back(std::move(name));
  return names;
}

// Returns normally for a layer that exists and throws otherwise; the network itself is dropped.
// Remote names are compared first, because LayerNetwork throws for a name without a network here.
void RestService::FindLayer(std::wstring_view name) {
  const std::vector<std::wstring> remote = service_.RemoteLocateLayerNames();
  if (std::ranges::none_of(remote, [&](const std::wstring& it) { return EqualsNoCase(it, name); })) {
    service_.LayerNetwork(name);
  }
}

Json RestService::Layer(std::wstring_view name) {
  if (name.empty()) throw HrException(E_INVALIDARG, L"The input layer name was empty.");
  // Comes before the context lookup because it throws for an unknown name; a null context after it
  // therefore means a network dataset layer, not a missing one.
  const Ref<NetworkDataset> network = service_.LayerNetwork(name);
  const Ref<IRZContext> context = service_.FindAnalysisContext(name);
  // A layer is found by its name in any case, and described by the name that it has.
  if (!context) {
    const std::vector<std::wstring> names = service_.NetworkDatasetLayerNames();
    const auto published = std::ranges::find_if(names, [&](const std::wstring& it) { return EqualsNoCase(it, name); });
    return NetworkDatasetLayerDescription(published != names.end() ? *published : name, *network);
  }
  AnalysisLayerSource layer{.name = std::wstring(name), .network = network};
  // The kind is found by searching the published lists, which also yields the name as published: a
  // request for "ROUTE" describes a layer named "Route" as "Route".
  bool listed = false;
  for (const LayerKind& kind : kLayerKinds) {
    for (const std::wstring& published : service_.LayerNames(kind.type)) {
      if (EqualsNoCase(published, name)) {
        layer.type = kind.type;
        layer.name = published;
        listed = true;
      }
    }
  }
  if (!listed) throw HrException(E_INVALIDARG, Format(L"Layer [{}] is of no kind that the service publishes.", name));
  layer.settings = service_.CopyLayerSolverParams(name);
  return AnalysisLayerDescription(layer, service_.Properties());
}

Json RestService::RetrieveTravelModes(std::wstring_view layer, const RequestEnvironment& environment) {
  bool portal_modes = false;
  // The portal is asked when this property is true and the environment names an owning system. If
  // it offers no modes, the network's own are given below.
  service_.Properties().GetBooleanProperty(L"UsePortalTravelModes", false, &portal_modes);
  if (portal_modes && !environment.owning_system_url.empty()) {
    Json modes;
    std::wstring default_id;
    if (service_.PortalTravelModes(environment, modes, default_id)) {
      return Json::Object()
          .Set(L"currentVersion", kRestVersion)
          .Set(L"defaultTravelMode", default_id)
          .Set(L"supportedTravelModes", std::move(modes));
    }
  }
  Ref<NetworkDataset> network;
  try {
    network = service_.LayerNetwork(layer);
  } catch (const HrException& unknown) {
    // E_INVALIDARG is taken to mean that the layer has no network, and is replaced by a code and
    // message that say so; other failures pass on unchanged.
    if (unknown.Code() != E_INVALIDARG) throw;
    throw HrException(kNoLayerNetwork, Message::ContextNotBound);
  }
  std::wstring default_id;
  Json modes = TravelModesJson(*network->Describe(), L"id", &default_id);
  Json answer = Json::Object();
  answer.Set(L"currentVersion", kRestVersion);
  if (!environment.request_id.empty()) answer.Set(L"requestID", environment.request_id);
  answer.Set(L"defaultTravelMode", default_id).Set(L"supportedTravelModes", std::move(modes));
  return answer;
}

void RestService::LogSolveParameters(std::wstring_view layer, const RestCall& call) {
  bool logged = false;
  IRZServerProperties& properties = service_.Properties();
  IRZServerHost* const host = service_.Host();
  if (!host || Failed(properties.GetBooleanProperty(L"LogRestSolveParameters", false, &logged)) || !logged) {
    return;
  }
  // A result other than S_FALSE and kPrivilegeMissing ends here, S_OK included, so the parameters
  // are not logged when the check fails for some other reason.
  const HRESULT limited = CheckPrivilege(properties, &call.environment, kLimitLoggingPrivilege);
  if (limited != S_FALSE && limited != kPrivilegeMissing) return;
  // The input is not written raw: {"token":"abc","a":1} is logged as {"a":1}, and control
  // characters in the layer's name are escaped, so that the entry stays on one line.
  LogToHost(host, ServerLogLevel::kInfo, kSolveLogSource, kRestSolveParametersLogCode,
            Format(L"RZLayer [{}] solve parameters: {}", LoggedName(layer), LoggedParameters(call.input)));
}

// The server object leaves the performance metrics of the request to this handler, which times the reading and
// the writing of its JSON too.
Json RestService::Solve(std::wstring_view layer, const Json& input, const RestCall& call) {
  PerformanceMetrics& metrics = GetPerformanceMetrics();
  metrics.Reset(L"RZServer.Solve");
  metrics.Start(RequestStage::kRequest);
  LogSolveParameters(layer, call);
  RestSolveRequest request;
  metrics.Start(RequestStage::kJsonDeserialization);
  // The order matters down to ApplyRestSolveRequest: the layer's own settings and answer members
  // are taken first as defaults, the request's parameters are read over them, and the outcome is
  // applied once both reads are done. Taken later, the layer's values could replace what the
  // client asked for.
  request.parameters = service_.CopyLayerSolverParams(layer);
  TakeLayerAnswerMembers(request);
  // The layer of a network without directions is described as returning none, so a request that leaves them alone
  // asks for none; one that asks for them is refused.
  if (!service_.LayerNetwork(layer)->Describe()->directions) request.answer.directions = false;
  ReadRestCommonParams(input, request);
  ReadRestKindParams(input, {options_.fetch, nullptr}, request);
  ApplyRestSolveRequest(request);
  metrics.End(RequestStage::kJsonDeserialization);
  // Joins the call's time limit with the caller's cancel object. The solve gets it by reference as
  // its cancel tracker, so it has to outlive that call.
  SolveTimeLimit limit(call.time_limit_ms, call.cancel);
  const Ref<IRZServerSolverResults> results = service_.Solve(request, call.environment, limit);
  return RestSolveResponse(request, *results, call.environment, service_.Host());
}

}  // namespace kovu
