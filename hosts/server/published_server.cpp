/*
 * Runs the server object of one service. One class is the object's host and answers its questions
 * about the map, the output folder, the log and the request in hand; the other creates the object
 * and turns REST and SOAP calls into calls on it. The host holds a single request at a time: a
 * solve, a SOAP operation or a look-up of portal travel modes sets it with Begin before calling
 * the object and clears it afterwards. The published map is built on first demand and then kept,
 * so get_Map and the map server share it.
 */
#include "hosts/server/published_server.h"

#include <unistd.h>

#include <iostream>

#include "hosts/server/http_worker.h"
#include "platform/cartography/map_server.h"
#include "platform/cartography/network_dataset_layer.h"
#include "platform/com/calls.h"
#include "platform/com/error.h"
#include "platform/framework/arrays.h"
#include "platform/framework/clone.h"
#include "platform/framework/files.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/property_set.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/network_dataset.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/class_ids/server.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/server_results.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/server/messages.h"
#include "travexor/server/rest/apply_request.h"
#include "travexor/server/rest/request_log.h"
#include "travexor/server/rest/solve_request.h"
#include "travexor/server/server.h"
#include "travexor/server/solver_params.h"

namespace kovu::server {
namespace {

/// A context of the analysis's solver and settings whose classes lie in memory, as the server object copies it for
/// each request. The analysis's own rows stay in the project: requests bring their inputs.
Ref<IRZContext> PublishedContextOf(AnalysisMapLayer& analysis, std::wstring_view name) {
  IRZContext& original = analysis.Context();
  // The solver is copied by way of a stream, so the published context has one of its own and
  // shares no settings with the project's analysis.
  const auto solver = Require<IRZSolver>(CloneThroughStream(Get(&original, &IRZContext::get_Solver).get()));
  const Ref<NetworkDataset> network = analysis.GetNetworkDataset();
  Ref<IRZContext> context;
  Check(solver->CreateContext(network->Describe(), name, &context));
  // Bind needs the context that CreateContext has just made from the network's description, and
  // joins it to the network itself. Its messages go into a list that is dropped here; only a
  // failure is passed on.
  Check(Require<IRZContextEdit>(context)->Bind(network, Make<Messages>()));
  return context;
}

/// The project's map as the server object reads it: each analysis as an analysis layer, and the other layers, such as
/// network dataset layers or a world index, as they are.
Ref<carto::Map> PublishedLayersOf(carto::Map& project) {
  auto map = Make<carto::Map>();
  for (const std::wstring& name : project.LayerNames()) {
    const Ref<carto::Layer> layer = project.FindLayer(name);
    if (const auto analysis = As<AnalysisMapLayer>(layer)) {
      map->Add(*Require<carto::Layer>(CreateLayerForContext(*PublishedContextOf(*analysis, name), name)));
    } else if (layer) {
      map->Add(*layer);
    }
  }
  return map;
}

template <class Interface>
Ref<Interface> Need(const Ref<IUnknown>& object) {
  return Require<Interface>(object);
}

}  // namespace

ServiceHost::ServiceHost(const ServiceConfig& config, const gp::PortalSignIn& owner, LogLine log)
    : name_(config.name),
      output_directory_(config.output_directory),
      output_url_(config.output_url),
      map_(Make<carto::Map>(config.project)),
      owner_(owner),
      log_(std::move(log)) {}

HRESULT ServiceHost::get_Map(Ref<carto::Map>* map) {
  return Guard([&] { Out(map) = PublishedMap(); });
}

HRESULT ServiceHost::get_MapName(std::wstring* name) { return Give(name, name_); }

HRESULT ServiceHost::get_MapServer(Ref<carto::MapServer>* server) {
  return Guard([&] {
    if (!map_server_) map_server_ = Make<carto::MapServer>(*PublishedMap(), name_);
    Out(server) = map_server_;
  });
}

const Ref<carto::Map>& ServiceHost::PublishedMap() {
  if (!published_) published_ = PublishedLayersOf(*map_);
  return published_;
}

HRESULT ServiceHost::get_OutputDirectory(std::wstring* physical_path, std::wstring* virtual_path) {
  *physical_path = PathText(output_directory_);
  *virtual_path = output_url_;
  return S_OK;
}

HRESULT ServiceHost::NoteOutputFile(std::wstring_view physical_path) {
  return Guard([&] { output_files_.push_back(ToPath(physical_path)); });
}

HRESULT ServiceHost::GetEnvironmentProperty(std::wstring_view name, std::wstring* value) {
  value->clear();
  if (EqualsNoCase(name, L"requestProperties")) {
    *value = environment_.request_properties;
  } else if (EqualsNoCase(name, L"RequestContextURL")) {
    *value = environment_.context_url;
  } else if (EqualsNoCase(name, L"OwningSystemURL")) {
    *value = owner_.portal_url;
  } else if (EqualsNoCase(name, L"ProcessId")) {
    *value = std::to_wstring(getpid());
  } else if (EqualsNoCase(name, L"MachineName")) {
    *value = L"127.0.0.1";
  }
  // An unknown name and a known property without a value look alike to the caller: OwningSystemURL
  // gives S_FALSE when no portal owns the server.
  return value->empty() ? S_FALSE : S_OK;
}

// Log drops what lies above this same level, so the two must change together.
HRESULT ServiceHost::get_LogLevel(ServerLogLevel* level) { return Give(level, ServerLogLevel::kInfo); }

HRESULT ServiceHost::Log(ServerLogLevel level, std::wstring_view source, int32_t code, std::wstring_view text,
                         double elapsed_seconds) {
  if (level > ServerLogLevel::kInfo) return S_OK;
  // The text can quote what the request sent, such as the names of its locations.
  std::wstring line = Format(L"{}{} {} {}", ServicePrefix(), source, code, LoggedText(text));
  // A negative time means that there is none to report; 1.5 is written as " (1.500 s)".
  if (elapsed_seconds >= 0) line += Format(L" ({:.3f} s)", elapsed_seconds);
  if (log_) log_(line);
  return S_OK;
}

std::wstring ServiceHost::ServicePrefix() const {
  // Services that publish layers of one name, such as "Route", are told apart by the service's own.
  return name_.empty() ? std::wstring() : Format(L"{}: ", LoggedText(name_));
}

// Does not return: both ways end in EndWorker, so the log line has to be written first.
HRESULT ServiceHost::FailFast(std::wstring_view text, int32_t code) {
  if (log_) log_(Format(L"{}ending the worker: {} ({})", ServicePrefix(), LoggedText(text), code));
  // The client hears why before the worker ends, and that another takes its place.
  if (code == kOutOfMemoryLogCode) {
    EndWorker(
        kOutOfMemoryExitStatus, E_OUTOFMEMORY,
        Format(L"{} The request needed more memory than the server has; ask for less, such as fewer locations.", text));
  }
  EndWorker(kFailedFastExitStatus, E_UNEXPECTED,
            Format(L"{} The service starts afresh; send the request again.", text));
}

HRESULT ServiceHost::get_RequestCancel(Ref<TrackCancel>* cancel) {
  *cancel = cancel_;
  // Between requests, and while portal travel modes are looked up, there is no cancel and the
  // answer is S_FALSE with an empty reference.
  return cancel_ ? S_OK : S_FALSE;
}

HRESULT ServiceHost::GetOwningSystemSignIn(gp::PortalSignIn* sign_in) {
  if (owner_.portal_url.empty()) return S_FALSE;
  *sign_in = owner_;
  return S_OK;
}

PublishedServer::PublishedServer(const ServiceConfig& config, const gp::PortalSignIn& owner, ServiceHost::LogLine log)
    : description_(config.description), host_(Make<ServiceHost>(config, owner, std::move(log))) {
  const Ref<IUnknown> object = ZfCreateInstance(CLSID_RZServer);
  server_ = Need<IRZServer>(object);
  impl_ = Need<IRZServerImpl>(object);
  // The host goes in before Construct, so the object can already ask for its map and log while it
  // takes its properties.
  Check(Need<IServerObjectExtension>(object)->Init(host_));
  const auto properties = Make<PropertySet>();
  for (const auto& [name, value] : config.properties) properties->SetProperty(name, Variant(value));
  Check(Need<IObjectConstruct>(object)->Construct(properties));
  Check(impl_->get_Properties(&properties_));
}

PublishedServer::~PublishedServer() {
  // The members are released after this body, so the host still exists while the object shuts
  // down.
  if (server_) Require<IServerObjectExtension>(server_)->Shutdown();
}

std::vector<std::wstring> PublishedServer::LayerNames(ServerLayerType type) {
  Ref<StringArray> names;
  // The cast holds only while both enumerations give the same kind the same number. A failure here
  // gives an empty list, where NetworkDatasetLayerNames throws.
  if (Failed(server_->GetRZLayerNames(static_cast<ServerLayerKind>(type), &names)) || !names) return {};
  return names->Items();
}

std::vector<std::wstring> PublishedServer::NetworkDatasetLayerNames() {
  std::vector<std::wstring> names;
  Check(impl_->get_NetworkDatasetLayerNames(&names));
  return names;
}

Ref<IRZContext> PublishedServer::FindAnalysisContext(std::wstring_view name) {
  Ref<IRZLayer> layer;
  // A name that is not found gives null rather than an error, so LayerNetwork can go on to the
  // network dataset layers. A layer that is found but cannot give its context does throw.
  if (name.empty() || Failed(impl_->FindAnalysisLayer(name, &layer)) || !layer) return nullptr;
  Ref<IRZContext> context;
  Check(layer->get_Context(&context));
  return context;
}

Ref<NetworkDataset> PublishedServer::LayerNetwork(std::wstring_view name) {
  if (const Ref<IRZContext> context = FindAnalysisContext(name)) {
    Ref<NetworkDataset> network;
    Check(context->get_NetworkDataset(&network));
    // An analysis without a network falls through to the network dataset layers, and only when
    // these lack the name too is it refused.
    if (network) return network;
  }
  Ref<carto::NetworkDatasetLayer> layer;
  if (impl_->GetNetworkLayer(name, &layer) == S_OK && layer) return &layer->GetNetworkDataset();
  throw HrException(E_INVALIDARG, Format(L"Layer [{}] could not be found in the map or is of the wrong type.", name));
}

Ref<IUnknown> PublishedServer::CopyLayerSolverParams(std::wstring_view name) {
  Ref<IRZServerSolverParams> defaults;
  Check(impl_->GetDefaultParameters(name, &defaults));
  if (!defaults) throw HrException(E_INVALIDARG, Format(L"Layer [{}] has no solver parameters.", name));
  // The request gets parameters of its own to change; the layer's defaults stay for the next one.
  return CopyForRequest(*defaults);
}

Ref<IRZServerSolverResults> PublishedServer::Solve(RestSolveRequest& request, const RequestEnvironment& environment,
                                                   TrackCancel& cancel) {
  host_->Begin(environment, &cancel);
  Ref<IRZServerSolverResults> results;
  // Guard holds back what the solve throws until the host has let go of the request; without it
  // the host would keep a pointer to a cancel that its caller may have ended. Check then raises
  // the failure again.
  const HRESULT solved = Guard([&] { results = SolveRestRequest(*impl_, request); });
  host_->Begin({}, nullptr);
  Check(solved);
  return results;
}

bool PublishedServer::PortalTravelModes(const RequestEnvironment& environment, Json& modes, std::wstring& default_id) {
  host_->Begin(environment, nullptr);
  const HRESULT found = impl_->GetPortalTravelModes(&modes, &default_id);
  host_->Begin({}, nullptr);
  Check(found);
  // S_FALSE is no failure to Check, so it comes out as false instead of an exception.
  return found == S_OK;
}

std::wstring PublishedServer::LocateLayer(std::wstring_view layer, Table* locations) {
  std::wstring name(layer);
  // The object gets the name by pointer and may put another in its place, so callers must go on
  // with the name returned here.
  Check(impl_->SwizzleLocateToRegion(locations, &name));
  return name;
}

std::vector<std::wstring> PublishedServer::RemoteLocateLayerNames() {
  std::vector<std::wstring> names;
  Check(impl_->get_RemoteLocateLayerNames(&names));
  return names;
}

std::optional<Json> PublishedServer::RemoteLocateDescription(std::wstring_view layer) {
  Json description;
  if (Failed(impl_->LoadCachedLocateDescription(layer, &description)) || !description.IsObject()) return std::nullopt;
  return description;
}

std::optional<ForwardedAnswer> PublishedServer::BrokerLocate(std::wstring_view layer, const Json& request) {
  ForwardedAnswer answer;
  int32_t status = 0;
  // Check throws on failure and otherwise hands back the code, so S_FALSE can be told apart here;
  // it means that there is no forwarded answer.
  if (Check(impl_->BrokerLocate(layer, request, &status, &answer.body)) == S_FALSE) return std::nullopt;
  answer.status = status;
  return answer;
}

SoapMessage PublishedServer::AnswerSoap(const SoapMessage& request, const RequestEnvironment& environment,
                                        TrackCancel& cancel) {
  host_->Begin(environment, &cancel);
  std::optional<SoapMessage> response;
  const HRESULT result = Need<ISoapRequestHandler>(server_)->HandleSoapRequest(request, &response);
  host_->Begin({}, nullptr);
  if (Failed(result) || !response) {
    // Success without a response is an error too and goes out as E_FAIL, with an empty text if the
    // object left none.
    const std::optional<ErrorInfo> info = GetErrorInfo();
    throw HrException(Failed(result) ? result : E_FAIL, info ? info->description : L"");
  }
  return std::move(*response);
}

}  // namespace kovu::server
