/*
 * Publishes the analysis layers and network dataset layers of a service's map and answers solve
 * requests against them. Init hands over the host, then Construct loads the properties, the world
 * index and the layer lists that the request methods read. A solve checks the privilege, moves the
 * request to a region, and either passes it to that region's remote server or swaps a private
 * context into the published layer, solves, keeps the layer if asked and puts the original context
 * back. Because the published layer is borrowed for that time, solves on one server object must
 * run one after another.
 */
#include "travexor/server/server.h"

#include <chrono>
#include <thread>

#include "platform/cartography/composite_layer.h"
#include "platform/cartography/feature_layer.h"
#include "platform/cartography/map.h"
#include "platform/cartography/network_dataset_layer.h"
#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/clone.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/json.h"
#include "platform/framework/property_set.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/network_dataset.h"
#include "travexor/base/messages.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/class_ids/server.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/server_arrays.h"
#include "travexor/interfaces/server_results.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/server/map_image.h"
#include "travexor/server/messages.h"
#include "travexor/server/performance_metrics.h"
#include "travexor/server/privileges.h"
#include "travexor/server/server_properties.h"
#include "travexor/server/server_proxy.h"
#include "travexor/server/service_limits.h"
#include "travexor/server/solve_time_limit.h"
#include "travexor/solvers/framework/solve/snapshot_transaction.h"

namespace kovu {
namespace {

constexpr std::wstring_view kConstructSource = L"RZServer.Construct";
constexpr std::wstring_view kParametersSource = L"RZServer.GetSolverParameters";

/// The solver kinds that a service publishes, with their parameter and answer classes and the type name of the
/// parameters in their XML form.
struct PublishedKind {
  ServerLayerKind kind;
  Guid solver;
  Guid parameters;
  Guid results;
  std::wstring_view parameters_type;
};
// Lookups hand out pointers into this table, so each kind has exactly one row and the address of a
// row identifies the kind. A new kind needs a row here and a case in AnswersKind; without the row
// its layers are skipped at loading, and without the case its requests are refused.
const PublishedKind kPublishedKinds[] = {
    {ServerLayerKind::kRoute, CLSID_RZRouteSolver, CLSID_RZServerRouteParams, CLSID_RZServerRouteResults,
     L"RZServerRouteParams"},
    {ServerLayerKind::kClosestFacility, CLSID_RZClosestFacilitySolver, CLSID_RZServerClosestFacilityParams,
     CLSID_RZServerClosestFacilityResults, L"RZServerClosestFacilityParams"},
    {ServerLayerKind::kServiceArea, CLSID_RZServiceAreaSolver, CLSID_RZServerServiceAreaParams,
     CLSID_RZServerServiceAreaResults, L"RZServerServiceAreaParams"},
    {ServerLayerKind::kODCostMatrix, CLSID_RZODCostMatrixSolver, CLSID_RZServerODCostMatrixParams,
     CLSID_RZServerODCostMatrixResults, L"RZServerODCostMatrixParams"},
};

constexpr double kAreaTransparencyPercent = 50;

/// Failures of a solve that mean that this process should not serve another request.
constexpr HRESULT kStaleConnectionCodes[] = {static_cast<HRESULT>(0x80046199), static_cast<HRESULT>(0x8004150B),
                                             static_cast<HRESULT>(0x80041538)};
/// The messages of statistics and figures, which the solve's own texts leave out.
constexpr int32_t kFigureMessageCodes[] = {kSolverStatisticsMessageCode, kComponentMetricsMessageCode,
                                           kServerMetricsMessageCode};

// The match is by the solver's persisted class, not by an interface it implements. Null covers
// both a solver that cannot be persisted and one whose class has no row, which lets
// AddAnalysisLayer pass over such layers without an exception.
const PublishedKind* KindOfSolver(IRZSolver& solver) {
  const auto persist = As<IPersistStream>(&solver);
  if (!persist) return nullptr;
  const Guid solver_class = persist->GetClassID();
  for (const PublishedKind& kind : kPublishedKinds) {
    if (kind.solver == solver_class) return &kind;
  }
  return nullptr;
}

// The throwing form of KindOfSolver, for places where a solver without a row cannot be worked
// with. The reference points into the static table and stays valid for the life of the process.
const PublishedKind& RequireKind(IRZSolver& solver) {
  const PublishedKind* kind = KindOfSolver(solver);
  if (!kind) throw HrException(E_INVALIDARG, Message::NoServerKind);
  return *kind;
}

// LogSolveMessages and FailWithMessages both filter with this, so that the log entry and the error
// text carry the same set of messages.
bool IsFigureMessage(const GPMessage& message) {
  return std::find(std::begin(kFigureMessageCodes), std::end(kFigureMessageCodes), message.code) !=
         std::end(kFigureMessageCodes);
}

// Lets FailWithMessages join messages as sentences. An empty text stays empty instead of turning
// into a lone full stop, and "Done." is not given a second one.
std::wstring WithFullStop(std::wstring text) {
  if (!text.empty() && text.back() != L'.') text += L'.';
  return text;
}

/// The service's limit for the solver's kind, within the host's limit for the request.
Ref<SolveTimeLimit> CreateSolveTimeLimit(IRZServerProperties& properties, IRZSolver& solver, IRZServerHost* host) {
  // A solver without a published kind gets the largest int32_t as its limit, so in practice only
  // the request's own cancel tracker can stop it. Without a host that tracker is null.
  const PublishedKind* kind = KindOfSolver(solver);
  Ref<TrackCancel> request;
  if (host) host->get_RequestCancel(&request);
  return Make<SolveTimeLimit>(
      kind ? MaxSolveTimeMilliseconds(properties, kind->solver) : std::numeric_limits<int32_t>::max(), request);
}

/// Whether the request is of the kind of the layer's solver.
bool AnswersKind(IUnknown& parameters, ServerLayerKind kind) {
  // The parameters are recognised by the interface they offer, not by their class. A value outside
  // the four cases falls through to false and is thereby refused.
  switch (kind) {
    case ServerLayerKind::kRoute:
      return As<IRZServerRouteParams>(&parameters) != nullptr;
    case ServerLayerKind::kClosestFacility:
      return As<IRZServerClosestFacilityParams>(&parameters) != nullptr;
    case ServerLayerKind::kServiceArea:
      return As<IRZServerServiceAreaParams>(&parameters) != nullptr;
    case ServerLayerKind::kODCostMatrix:
      return As<IRZServerODCostMatrixParams>(&parameters) != nullptr;
  }
  return false;
}

/// The thread's error info, or an empty text.
std::wstring ErrorInfoText() {
  const std::optional<ErrorInfo> info = GetErrorInfo();
  return info ? info->description : std::wstring();
}

/// Carries a failure into the messages, so that a partial answer tells of it.
void AppendErrorToMessages(HRESULT code, Messages& messages, std::wstring_view description) {
  if (Succeeded(code)) return;
  messages.AddError(code, description.empty() ? L"The solve failed." : description);
}

/// A context of its own, in memory, with copies of the solver, the locators and the rows of the original, bound to the
/// same network. The copy of the rows brings copies of the locators with it.
Ref<IRZContext> CopyOfContext(IRZContext& original, NetworkDataset& network) {
  // The solver is cloned first because the new context is created from it and then bound to it;
  // sharing the original's solver would let changes made for one request reach the published
  // layer. The rows come last, into a context that already has its classes, solver and network.
  const auto solver = Require<IRZSolver>(CloneThroughStream(Get(&original, &IRZContext::get_Solver)));
  const Ref<IRZContext> copy =
      Get(solver, &IRZSolver::CreateContext, network.Describe(), Get(&original, &IRZContext::get_Name));
  const auto edit = Require<IRZContextEdit>(copy);
  Check(edit->putref_Solver(solver));
  Check(edit->Bind(&network, Make<Messages>()));
  Check(Require<IRZContextImpl>(copy)->CopyClassDataFrom(&original));
  return copy;
}

/// Tells the answer under which token the solved layer is kept, and in the debugging log where its package lies.
void TellOfKeptLayer(IRZServerSolverResults& results, const std::wstring& saved_name, bool debugging) {
  Check(Require<IRZServerSolverResultsImpl>(&results)->put_LayerToken(saved_name));
  if (!debugging) return;
  if (const Ref<Messages> messages = Get(&results, &IRZServerSolverResults::get_SolveMessages)) {
    messages->AddMessage(Message::DebugLayerPackage(saved_name));
  }
}

/// The text of a failed solve, with the token under which its layer was kept for a look.
std::wstring FailureText(std::wstring description, const std::wstring& saved_name) {
  // With a description "No route." and a kept layer, the result is "No route.", two spaces and the
  // sentence that names the layer. With no description that sentence stands alone, and with no
  // saved name the description is returned unchanged.
  if (!saved_name.empty()) {
    if (!description.empty()) description += L"  ";
    description += Message::SavedLayerOnServer(saved_name);
  }
  return description;
}

}  // namespace

// Builds a drawable layer around a context and gives each class that has a geometry its own
// sublayer with a default symbol for the shape type. The layer refers to the given context rather
// than copying it, so a caller that needs isolation must pass a copy, as AddAnalysisLayer does.
Ref<IRZLayer> CreateLayerForContext(IRZContext& context, std::wstring_view name) {
  const auto layer = Create<IRZLayer>(CLSID_RZLayer);
  Check(layer->putref_Context(&context));
  Require<carto::Layer>(layer)->Definition().name = name;
  for (const auto& [class_name, table] : MembersOf<Table>(Get(&context, &IRZContext::get_Classes))) {
    const GeometryDef* shapes = table->GetGeometryDef();
    // Classes that are plain tables have no geometry definition and cannot be drawn, so they get
    // no sublayer. They remain reachable through the context.
    if (!shapes) continue;
    const Ref<carto::FeatureLayer> sublayer = carto::MakeFeatureLayer(*table, class_name);
    sublayer->Definition().renderer = carto::SimpleRenderer{carto::CreateDefaultSymbol(shapes->type)};
    // Areas let the streets beneath them show.
    if (shapes->type == GeometryType::kPolygon) sublayer->Definition().transparency = kAreaTransparencyPercent;
    Check(layer->AddSublayer(sublayer));
  }
  return layer;
}

struct RZServer::SolveSource {
  Ref<IRZContext> context;
  std::wstring token;
};

// These objects exist before Construct runs, so Construct fills the same property object that is
// later passed to parameters, results and the world index.
RZServer::RZServer() {
  properties_ = Make<RZServerProperties>();
  rest_output_options_ = Make<PropertySet>();
  directions_engine_ = As<IRZDirectionsEngine>(ZfCreateInstance(CLSID_RZDirectionsXEngine));
}

RZServer::~RZServer() = default;

HRESULT RZServer::Init(IRZServerHost* host) { return Keep(host_, Ref<IRZServerHost>(host)); }

// Lets go of the host alone; the published layers and networks stay until the object is destroyed.
// Code that runs later has to cope with a null host_, as the checks in this class do.
HRESULT RZServer::Shutdown() {
  host_.reset();
  return S_OK;
}

// Brings the service up in a fixed order: properties first, because the world index is loaded from
// them, then the world index, because the layer loaders ask it for world names, then the layers.
// Any failing step fails the whole start.
HRESULT RZServer::Construct(PropertySet* properties) {
  return Guard([&]() -> HRESULT {
    // A machine-wide setting can hold the start back by whole seconds; zero, a negative value or
    // no setting means no wait. It is read before anything else, so the delay applies even when
    // the start then fails.
    const int32_t delay = GetRegInt(L"Software\\KOVU\\Travexor", L"DelayStartupSeconds", 0, SettingsRoot::kMachine);
    if (delay > 0) std::this_thread::sleep_for(std::chrono::seconds(delay));
    if (!properties) {
      LogToHost(host_, ServerLogLevel::kError, kConstructSource, kConstructLogCode, Message::InvalidPointer);
      return SetError(E_POINTER, Message::InvalidPointer);
    }
    Check(properties_->Initialize(host_, properties));
    properties_->GetBooleanProperty(L"UsePortalTravelModes", false, &use_portal_travel_modes_);

    std::wstring machine;
    std::wstring process;
    if (host_) {
      host_->GetEnvironmentProperty(L"MachineName", &machine);
      host_->GetEnvironmentProperty(L"ProcessId", &process);
    }
    // Without a host, or when it does not supply the property, the process text is empty and
    // wcstol turns it into 0. The metrics then carry an empty machine name and process 0.
    GetPerformanceMetrics().SetMachine(machine, static_cast<int32_t>(std::wcstol(process.c_str(), nullptr, 10)));

    if (host_) {
      Check(host_->get_OutputDirectory(&output_directory_, &virtual_output_directory_));
      Ref<carto::Map> map;
      // A success code other than S_OK, or a null map, counts as a service without a map: the
      // start goes on with no published layers. A failure code ends the start through Check.
      if (Check(host_->get_Map(&map)) == S_OK && map) {
        map_ = map;
        world_index_.Load(*map_, *properties_, host_.get());
        LoadAnalysisLayers(*map_);
        LoadNetworkDatasetLayers(*map_);
        // One kind of layer is enough. A map with network layers but no analysis layers still
        // starts, while a map in which neither loader found anything is an error, since no request
        // by layer name could be answered.
        if (layers_.empty() && network_layers_.empty()) {
          LogToHost(host_, ServerLogLevel::kError, kConstructSource, kNoNetworkLayersLogCode, Message::NoNetworkLayers);
          return SetError(kNoNetworkLayers, Message::NoNetworkLayers);
        }
      }
    }
    if (IsVeyrantServer(host_)) NotAvailable(L"blob storage of solved layers");
    LogToHost(host_, ServerLogLevel::kInfo, kConstructSource, kStartedLogCode, Message::ServerStarted);
    return S_OK;
  });
}

// Rebuilds layers_ from scratch. The time logged at the end includes the copying of every context,
// which is where a start with large layers spends its time. The clock's difference is divided by
// 1e7, so 25,000,000 ticks are logged as 2.5.
void RZServer::LoadAnalysisLayers(carto::Map& map) {
  const int64_t start = PerformanceMetrics::Now();
  layers_.clear();
  // Depth first through group layers, in the map's order.
  std::function<void(carto::Layer&)> visit = [&](carto::Layer& layer) {
    // Analysis layers come in two forms, the layer object itself and the map's wrapper around a
    // context. This test stands before the one for groups and returns, so the sublayers of an
    // analysis layer are never visited as members of a group.
    if (As<IRZLayer>(&layer) || dynamic_cast<AnalysisMapLayer*>(&layer)) {
      AddAnalysisLayer(layer, layer.Name());
      // The default region's layers answer for the world too.
      if (const std::optional<std::wstring> world = world_index_.GetWorldLayerName(layer.Name())) {
        AddAnalysisLayer(layer, *world);
      }
      return;
    }
    if (auto* group = dynamic_cast<carto::CompositeLayer*>(&layer)) {
      for (const Ref<carto::Layer>& member : group->Layers()) visit(*member);
    }
  };
  for (const std::wstring& name : map.LayerNames()) {
    if (const Ref<carto::Layer> layer = map.FindLayer(name)) visit(*layer);
  }
  LogToHost(host_, ServerLogLevel::kVerbose, kConstructSource, kCachedLayersLogCode, Message::CachedLayers,
            static_cast<double>(PerformanceMetrics::Now() - start) / 1e7);
}

// A layer that cannot be copied, or whose kind the server does not publish, is left out.
void RZServer::AddAnalysisLayer(carto::Layer& map_layer, const std::wstring& name) {
  // An exception anywhere in here drops this one layer and leaves the rest of the service intact.
  // The layer is pushed only after its parameters are complete, so layers_ never holds a
  // half-built entry.
  try {
    auto* analysis = dynamic_cast<AnalysisMapLayer*>(&map_layer);
    // The wrapper hands out its context directly; otherwise the context is taken from the layer.
    // Layers without a context, a solver of a published kind or a network are passed over, because
    // the copy and the default parameters below need all three.
    const Ref<IRZContext> original =
        analysis ? Ref<IRZContext>(&analysis->Context()) : Get(Require<IRZLayer>(&map_layer), &IRZLayer::get_Context);
    if (!original) return;
    const Ref<IRZSolver> solver = Get(original, &IRZContext::get_Solver);
    if (!solver || !KindOfSolver(*solver)) return;
    const Ref<NetworkDataset> network = Get(original, &IRZContext::get_NetworkDataset);
    if (!network) return;

    // The published layer must not share its context with the map.
    const Ref<IRZLayer> layer = CreateLayerForContext(*CopyOfContext(*original, *network), name);

    // The defaults are read from the copied layer, not from the map's, and without populating the
    // classes. They carry the published name, so a world alias gets defaults that name the alias.
    const Ref<IRZServerSolverParams> defaults =
        Require<IRZServerSolverParams>(ZfCreateInstance(RequireKind(*solver).parameters));
    Check(Require<IRZServerSolverParamsImpl>(defaults)->InitializeFromLayer(layer, host_, properties_, false));
    Check(defaults->put_RZLayerName(name));

    // Names are compared without regard to case, as FindLayer compares them, so a second "route"
    // after "Route" could never be found. The first layer in map order keeps the name.
    for (const PublishedLayer& published : layers_) {
      if (EqualsNoCase(published.name, name)) return;
    }
    layers_.push_back({name, layer, Ref<carto::Layer>(&map_layer), defaults});
    // Layers often share a network; it is listed once so that AttachContextToSolve refreshes it
    // once per solve.
    if (std::find(networks_.begin(), networks_.end(), network) == networks_.end()) networks_.push_back(network);
  } catch (const HrException&) {
  }
}

// Unlike analysis layers, these are published as the map's own objects and not as copies.
// networks_ is added to and not cleared, because LoadAnalysisLayers has just put its networks
// there.
void RZServer::LoadNetworkDatasetLayers(carto::Map& map) {
  network_layers_.clear();
  std::function<void(carto::Layer&)> visit = [&](carto::Layer& layer) {
    if (auto* network_layer = dynamic_cast<carto::NetworkDatasetLayer*>(&layer)) {
      try {
        const Ref<NetworkDataset> network(&network_layer->GetNetworkDataset());
        network_layers_.push_back({layer.Name(), Ref<carto::NetworkDatasetLayer>(network_layer)});
        // Refreshed before each solve as the analysis layers' networks are, so that it lets go of the files of an
        // earlier build.
        if (std::find(networks_.begin(), networks_.end(), network) == networks_.end()) networks_.push_back(network);
        if (const std::optional<std::wstring> world = world_index_.GetWorldLayerName(layer.Name())) {
          network_layers_.push_back({*world, Ref<carto::NetworkDatasetLayer>(network_layer)});
        }
      } catch (const HrException&) {
        // A layer whose network is gone is not published.
      }
    } else if (auto* group = dynamic_cast<carto::CompositeLayer*>(&layer)) {
      for (const Ref<carto::Layer>& member : group->Layers()) visit(*member);
    }
  };
  for (const std::wstring& name : map.LayerNames()) {
    if (const Ref<carto::Layer> layer = map.FindLayer(name)) visit(*layer);
  }
}

HRESULT RZServer::SwizzleLocateToRegion(Table* locations, std::wstring* layer_name) {
  if (!layer_name) return E_POINTER;
  if (layer_name->empty()) return E_POINTER;
  if (!locations) return S_FALSE;
  return Guard([&] {
    // The first row alone decides the region for the whole table. An empty table, or a first row
    // without a shape, passes an empty list and leaves the decision to the layer name.
    std::vector<Ref<Geometry>> first;
    if (const Ref<Row> row = locations->Search()->Next(); row && row->Shape()) first.push_back(row->Shape());
    *layer_name = world_index_.SwizzleLocateToRegion(first, *layer_name);
  });
}

HRESULT RZServer::get_RemoteLocateLayerNames(std::vector<std::wstring>* names) {
  return Guard([&] { Out(names) = world_index_.GetRemoteLayerNames(WorldIndex::kNetworkDatasetKind); });
}

HRESULT RZServer::LoadCachedLocateDescription(std::wstring_view layer_name, Json* description) {
  return Guard([&] { Out(description) = world_index_.LoadCachedLocateDescription(layer_name, host_.get()); });
}

HRESULT RZServer::BrokerLocate(std::wstring_view layer_name, const Json& request, int32_t* status, std::string* body) {
  if (!status || !body) return E_POINTER;
  // S_FALSE tells the caller that the layer is not remote and that it has to locate by itself;
  // status and body are then left untouched.
  if (!world_index_.IsRemoteLayer(layer_name)) return S_FALSE;
  return Guard([&] {
    RemoteReply reply = world_index_.BrokerLocate(layer_name, request, host_.get());
    *status = reply.status;
    *body = std::move(reply.body);
  });
}

// The returned reference points into layers_ and is valid only until the layers are loaded again.
// An empty name and an unknown name both give E_INVALIDARG, but with different messages.
const RZServer::PublishedLayer& RZServer::FindLayer(std::wstring_view name) const {
  if (name.empty()) throw HrException(E_INVALIDARG, Message::LayerNameEmpty);
  for (const PublishedLayer& published : layers_) {
    if (EqualsNoCase(published.name, name)) return published;
  }
  throw HrException(E_INVALIDARG, Message::LayerNotFound(name));
}

HRESULT RZServer::get_AnalysisLayerNames(std::vector<std::wstring>* names) {
  return Guard([&] {
    std::vector<std::wstring>& result = Out(names);
    result.clear();
    for (const PublishedLayer& published : layers_) result.push_back(published.name);
  });
}

HRESULT RZServer::get_NetworkDatasetLayerNames(std::vector<std::wstring>* names) {
  return Guard([&] {
    std::vector<std::wstring>& result = Out(names);
    result.clear();
    for (const NetworkLayer& network : network_layers_) result.push_back(network.name);
  });
}

HRESULT RZServer::FindAnalysisLayer(std::wstring_view name, Ref<IRZLayer>* layer) {
  return Guard([&] { Out(layer) = FindLayer(name).layer; });
}

// Hands out the stored object itself, shared by all callers, so changes made to it show in later
// answers. GetSolverParameters builds a new object for a layer that is not remote.
HRESULT RZServer::GetDefaultParameters(std::wstring_view name, Ref<IRZServerSolverParams>* parameters) {
  return Guard([&] { Out(parameters) = FindLayer(name).defaults; });
}

HRESULT RZServer::GetNetworkLayer(std::wstring_view name, Ref<carto::NetworkDatasetLayer>* layer) {
  return Guard([&]() -> HRESULT {
    // World aliases were added right after their layer, so the same layer can be found under two
    // names. Of two entries that differ only in case, the first one answers.
    for (const NetworkLayer& network : network_layers_) {
      if (EqualsNoCase(network.name, name)) return Give(layer, network.layer);
    }
    return E_UNEXPECTED;
  });
}

HRESULT RZServer::GetRZLayerNames(ServerLayerKind kind, Ref<StringArray>* names) {
  if (!names) return E_POINTER;
  names->reset();
  return Guard([&] {
    const auto found = std::find_if(std::begin(kPublishedKinds), std::end(kPublishedKinds),
                                    [&](const PublishedKind& row) { return row.kind == kind; });
    if (found == std::end(kPublishedKinds)) throw HrException(E_INVALIDARG);
    const auto result = Make<StringArray>();
    for (const PublishedLayer& published : layers_) {
      const Ref<IRZSolver> solver = Get(Get(published.layer, &IRZLayer::get_Context), &IRZContext::get_Solver);
      // Comparing addresses is enough because both pointers lead into kPublishedKinds.
      if (KindOfSolver(*solver) == &*found) result->push_back(published.name);
    }
    // The enumerator's value doubles as the index under which the world index files its remote
    // names, so the order of ServerLayerKind must stay in step with it. The names of remote layers
    // follow the local ones.
    for (std::wstring& name : world_index_.GetRemoteLayerNames(static_cast<size_t>(kind))) {
      result->push_back(std::move(name));
    }
    *names = result;
  });
}

HRESULT RZServer::GetNetworkDescription(std::wstring_view layer_name, Ref<IUnknown>* description) {
  if (!description) return E_POINTER;
  description->reset();
  return Guard([&] { *description = As<IUnknown>(DescribeNetwork(layer_name, false)); });
}

// A remote layer is answered from the cached parameters. A local one gets new parameters with
// image and map descriptions but without populated classes, whereas GetSolverParameters2 leaves
// out the descriptions and lets its caller choose about the classes.
HRESULT RZServer::GetSolverParameters(std::wstring_view layer_name, Ref<IRZServerSolverParams>* parameters) {
  if (!parameters) return E_POINTER;
  parameters->reset();
  return Guard([&] {
    *parameters = world_index_.IsRemoteLayer(layer_name) ? world_index_.LoadCachedSolverParams(layer_name, host_.get())
                                                         : NewParameters(layer_name, {}, false, true);
  });
}

HRESULT RZServer::GetSolverParameters2(std::wstring_view layer_name, std::wstring_view layer_token,
                                       bool populate_classes, Ref<IRZServerSolverParams>* parameters) {
  if (!parameters) return E_POINTER;
  parameters->reset();
  return Guard([&] {
    if (world_index_.IsRemoteLayer(layer_name)) {
      // Asked of the remote server every time: the answer depends on the token.
      Check(world_index_.GetRemoteServer(layer_name, host_.get())
                ->GetSolverParameters2(layer_name, layer_token, populate_classes, parameters));
      return;
    }
    *parameters = NewParameters(layer_name, layer_token, populate_classes, false);
  });
}

// Builds parameters from the published layer, or from the saved layer if a token is given. The
// kind then comes from the solver in that saved layer, and layer_name serves only the log. An
// unknown token fails in OpenLayer, an unknown name in FindLayer.
Ref<IRZServerSolverParams> RZServer::NewParameters(std::wstring_view layer_name, std::wstring_view token,
                                                   bool populate_classes, bool with_descriptions) {
  Ref<IRZLayer> source;
  if (token.empty()) {
    source = FindLayer(layer_name).layer;
  } else {
    const int64_t start = PerformanceMetrics::Now();
    source = OpenLayer(token);
    LogToHost(host_, ServerLogLevel::kFine, kParametersSource, kLoadedLayerLogCode,
              Message::LoadedLayerForToken(layer_name, token),
              static_cast<double>(PerformanceMetrics::Now() - start) / 1e7);
  }
  const Ref<IRZContext> context = Get(source, &IRZLayer::get_Context);
  if (!context) throw HrException(kNullContext, Message::ContextIsNull);
  const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
  const auto parameters = Require<IRZServerSolverParams>(ZfCreateInstance(RequireKind(*solver).parameters));
  Check(Require<IRZServerSolverParamsImpl>(parameters)
            ->InitializeFromLayer(source, host_, properties_, populate_classes));
  if (with_descriptions) {
    Check(parameters->putref_ImageDescription(CreateDefaultImageDescription()));
    Check(parameters->putref_MapDescription(GetDefaultMapDescription(MapServer().get())));
  }
  // The token travels with the parameters, so that a Solve with them starts from the same saved
  // layer. An empty token makes Solve copy the published context instead.
  Check(parameters->put_LayerToken(token));
  ApplyDefaultOutputPrecision(*parameters);
  return parameters;
}

// Fills in the service's precision only where the request has none; a precision of 0 set by the
// caller counts as set and stays. Both NewParameters and SolveLocally call this, so parameters
// that a client built by itself get the default too.
void RZServer::ApplyDefaultOutputPrecision(IUnknown& parameters) {
  const auto generalization = As<IRZSolverOutputGeneralization>(&parameters);
  if (!generalization) return;
  const Variant precision = Get(generalization, &IRZSolverOutputGeneralization::get_OutputGeometryPrecision);
  if (!precision.IsEmpty() && !precision.IsNull()) return;
  double value = 0;
  properties_->GetDoubleProperty(L"DefaultOutputGeometryPrecision", 0, &value);
  // Zero, the fallback for a missing property, means that the service has no default, and the
  // units are then not touched either. With 10 and no units property the request ends up with 10
  // metres.
  if (value <= 0) return;
  int32_t units = static_cast<int32_t>(Units::kMeters);
  properties_->GetUnitsProperty(L"DefaultOutputGeometryPrecisionUnits", units, &units);
  generalization->put_OutputGeometryPrecision(Variant(value));
  generalization->put_OutputGeometryPrecisionUnits(static_cast<Units>(units));
}

HRESULT RZServer::Solve(IRZServerSolverParams* parameters, Ref<IRZServerSolverResults>* results) {
  return Solve(parameters, false, results);
}

// The flag is not read, so both overloads solve alike. The output is cleared before the work
// starts, so that a failed call cannot leave an earlier answer in it.
HRESULT RZServer::Solve(IRZServerSolverParams* parameters, bool, Ref<IRZServerSolverResults>* results) {
  if (!parameters || !results) return E_INVALIDARG;
  results->reset();
  return Guard([&] { return SolveLocally(*parameters, *results); });
}

// The service property decides whether figures are logged, and the request's override whether they
// are returned. An override that cannot be read as a truth value is ignored, so a badly typed
// option does not fail the solve.
void RZServer::SwitchMetrics(IRZServerSolverParams& parameters) {
  PerformanceMetrics& metrics = GetPerformanceMetrics();
  bool logs = false;
  if (Succeeded(properties_->GetBooleanProperty(L"LogPerformanceMetrics", false, &logs))) metrics.SetLogs(logs);
  const auto overrides_of = As<IRZSolverOverrides>(&parameters);
  if (!overrides_of) return;
  Ref<PropertySet> overrides = Get(overrides_of, &IRZSolverOverrides::get_SolverOverrides);
  if (overrides) {
    if (const Variant* returns = overrides->Find(L"returnPerformanceMetrics")) {
      try {
        metrics.SetReturns(returns->ToBool());
      } catch (const HrException&) {
      }
    }
  }
  // Logging needs the solvers' figures too; they leave the answer again after they are logged.
  if (metrics.Logs() && !metrics.Returns()) {
    // The switch is written into the request's own overrides, since that is where the solver looks
    // for it. A request without overrides gets a new set that holds just this one.
    if (!overrides) overrides = Make<PropertySet>();
    overrides->SetProperty(L"returnPerformanceMetrics", Variant(int32_t{1}));
    Check(overrides_of->put_SolverOverrides(overrides));
  }
}

// The path of every solve. Everything up to AttachContextToSolve leaves the published layer as it
// is; after that the layer holds the request's context until ReplaceContext puts the original
// back, and saving has to fall into that span.
HRESULT RZServer::SolveLocally(IRZServerSolverParams& parameters, Ref<IRZServerSolverResults>& results) {
  PerformanceMetrics& metrics = GetPerformanceMetrics();
  // When the REST caller times the solve, it has started the request's clock already. A reset here
  // would wipe its figures, and EndRequestMetrics leaves the end to it for the same reason.
  if (!rest_caller_times_solve_) {
    metrics.Reset(L"RZServer.Solve");
    metrics.Start(RequestStage::kRequest);
  }
  CheckSolvePrivilege(parameters);
  SwitchMetrics(parameters);
  MoveToRegion(parameters);
  // Read after MoveToRegion, so that a layer name changed by the move is the one that is looked up
  // and used in the logs.
  const std::wstring layer_name = Get(&parameters, &IRZServerSolverParams::get_RZLayerName);
  if (world_index_.IsRemoteLayer(layer_name)) return SolveRemotely(layer_name, parameters, results);

  metrics.Start(RequestStage::kGetLayer);
  const PublishedLayer& published = FindLayer(layer_name);
  // Held in a reference of its own, because ReplaceContext takes the context out of the layer and
  // this is what it is restored from.
  const Ref<IRZContext> original = Get(published.layer, &IRZLayer::get_Context);
  RequireParametersOfKind(parameters, published, layer_name);
  LayerKeeping keeping = ReadLayerKeeping(parameters);
  ApplyDefaultOutputPrecision(parameters);
  metrics.End(RequestStage::kGetLayer);

  const std::wstring token = Get(&parameters, &IRZServerSolverParams::get_LayerToken);
  const Ref<IRZContext> context = AttachContextToSolve(published, parameters, token);

  const Ref<NetworkDataset> network = Get(context, &IRZContext::get_NetworkDataset);
  const HRESULT run = RunTransactionInSnapshotIsolationMode(
      network, [&] { return ExecuteSolve(*published.layer, parameters, results); });
  // Taken at once, because the calls that follow for saving and restoring may set the thread's
  // error info anew and the reason for the failure would be lost.
  const std::wstring failure = Failed(run) ? ErrorInfoText() : std::wstring();

  const bool solved = SolvedWell(run, results, keeping);
  // After a good solve the request's token is carried on, so a solve from a token that keeps
  // nothing new answers with that same token. After a bad one the name starts empty, since the old
  // token does not describe the failed state.
  std::wstring saved_name = solved ? token : std::wstring();
  // Must come before the original context is put back, because what is saved is the context that
  // the layer holds at this moment.
  const HRESULT saved = KeepSolvedLayer(*published.layer, layer_name, keeping, saved_name);

  // If the original cannot be put back, every later request would copy its context from this one's
  // data. The process is ended rather than left to serve such answers.
  if (Failed(published.layer->ReplaceContext(original))) {
    FailFast(kContextNotRestoredLogCode, Message::OriginalContextNotRestored(layer_name));
  }
  EndProcessIfUnfit(run, layer_name);
  // A failed save decides the result before the solve's own outcome does: a good solve whose layer
  // could not be kept is a failure, since the client would otherwise wait for a token that does
  // not exist.
  if (Failed(saved)) return saved;

  if (!saved_name.empty() && results) TellOfKeptLayer(*results, saved_name, keeping.debugging);
  if (Failed(run)) return SetError(run, FailureText(failure, saved_name));
  LogServiceUsage(layer_name, *results);
  EndRequestMetrics(results);
  return S_OK;
}

// A run can succeed and still hold a failed solve, because partial results carry the solver's code
// in the answer. With run S_OK and a solve code of E_FAIL, which is negative as an int32_t, this
// returns false. Only then can the setting for saving on error turn on the package in keeping.
bool RZServer::SolvedWell(HRESULT run, const Ref<IRZServerSolverResults>& results, LayerKeeping& keeping) const {
  int32_t solve_code = 0;
  if (results) results->get_SolveErrorCode(&solve_code);
  const bool solved = Succeeded(run) && solve_code >= 0;
  if (!solved) {
    bool save_on_error = false;
    properties_->GetBooleanProperty(L"SaveLayerOnServerWhenError", false, &save_on_error);
    keeping.as_package = keeping.as_package || save_on_error;
  }
  return solved;
}

void RZServer::EndRequestMetrics(const Ref<IRZServerSolverResults>& results) {
  if (rest_caller_times_solve_) return;
  PerformanceMetrics& metrics = GetPerformanceMetrics();
  metrics.End(RequestStage::kRequest);
  metrics.Write(Get(results, &IRZServerSolverResults::get_SolveMessages), host_);
}

void RZServer::CheckSolvePrivilege(IRZServerSolverParams& parameters) {
  PerformanceMetrics& metrics = GetPerformanceMetrics();
  metrics.Start(RequestStage::kCheckPrivilege);
  const std::wstring_view privilege = SolverPrivilegeName(parameters);
  // An empty name means that the parameters are of no kind that a privilege is known for. The
  // request is refused instead of going on without a check.
  if (privilege.empty()) throw HrException(E_UNEXPECTED);
  CheckRequestPrivilege(*properties_, host_, privilege);
  metrics.End(RequestStage::kCheckPrivilege);
}

// A failed move is mostly passed over, and the request goes on with the layer name it has. Just
// one case ends it: the locations do not lie in one region and the client has not asked for
// partial results.
void RZServer::MoveToRegion(IRZServerSolverParams& parameters) {
  try {
    world_index_.SwizzleToRegion(parameters);
  } catch (const HrException& error) {
    if (error.Code() == kNotInOneRegion && !Get(&parameters, &IRZServerSolverParams::get_ReturnPartialResultsOnError)) {
      throw;
    }
  }
}

// Runs before any context is copied, so a mismatch is cheap. Route parameters sent to an
// origin-destination layer give E_NOINTERFACE, with RZServerODCostMatrixParams named in the
// message as the type that was expected.
void RZServer::RequireParametersOfKind(IRZServerSolverParams& parameters, const PublishedLayer& published,
                                       const std::wstring& layer_name) {
  const Ref<IRZContext> original = Get(published.layer, &IRZLayer::get_Context);
  const Ref<IRZSolver> solver = Get(original, &IRZContext::get_Solver);
  const PublishedKind& kind = RequireKind(*solver);
  if (!AnswersKind(parameters, kind.kind) || !As<IRZServerSolverParamsImpl>(&parameters)) {
    throw HrException(E_NOINTERFACE, Message::ParametersOfAnotherKind(layer_name, kind.parameters_type));
  }
}

// Gets the context ready, refreshes the networks and only then puts the context into the published
// layer, each as a metrics stage of its own. If the copy or the refresh throws, the layer still
// has its original context.
Ref<IRZContext> RZServer::AttachContextToSolve(const PublishedLayer& published, IRZServerSolverParams& parameters,
                                               const std::wstring& token) {
  PerformanceMetrics& metrics = GetPerformanceMetrics();
  metrics.Start(RequestStage::kCopyContext);
  const Ref<IRZContext> context = ContextToSolve(published, parameters, token);
  metrics.End(RequestStage::kCopyContext);
  metrics.Start(RequestStage::kRefreshWorkspace);
  // Refreshes all networks of the service, not just the one of this layer.
  for (const Ref<NetworkDataset>& network : networks_) network->Refresh();
  metrics.End(RequestStage::kRefreshWorkspace);
  metrics.Start(RequestStage::kAttachContext);
  Check(published.layer->ReplaceContext(context));
  metrics.End(RequestStage::kAttachContext);
  return context;
}

// Collects what the request, the service and the debugging setup say about keeping the layer,
// before any solving is done, so that a prohibited save fails early. SolvedWell may still add the
// package afterwards.
RZServer::LayerKeeping RZServer::ReadLayerKeeping(IRZServerSolverParams& parameters) const {
  LayerKeeping keeping;
  keeping.on_server = Get(&parameters, &IRZServerSolverParams::get_SaveLayerOnServer);
  keeping.as_package =
      Get(Require<IRZServerSolverParamsImpl>(&parameters), &IRZServerSolverParamsImpl::get_ReturnLayerPackage);
  bool saving_allowed = true;
  properties_->GetBooleanProperty(L"AllowSaveLayerOnServer", true, &saving_allowed);
  // The prohibition concerns layers saved on the server; a requested package is not subject to it.
  // Without the property, saving is allowed.
  if (keeping.on_server && !saving_allowed) throw HrException(kSavingLayersProhibited, Message::SavingLayersProhibited);
  ServerLogLevel log_level = ServerLogLevel::kInfo;
  if (host_) host_->get_LogLevel(&log_level);
  // The debugging property has no effect unless the host's log level is at least kDebug. Without a
  // host the level stays at kInfo, so debugging stays off.
  if (log_level >= ServerLogLevel::kDebug) {
    properties_->GetBooleanProperty(L"SaveLayerOnServerWhenDebugging", false, &keeping.debugging);
  }
  keeping.as_package = keeping.as_package || keeping.debugging;
  return keeping;
}

// The package wins if both ways are asked for, and with neither the incoming name stays as it is.
// Exceptions become a return code here, because the caller still has to restore the original
// context.
HRESULT RZServer::KeepSolvedLayer(IRZLayer& layer, std::wstring_view layer_name, const LayerKeeping& keeping,
                                  std::wstring& saved_name) const {
  try {
    if (keeping.as_package) {
      saved_name = SaveLayerPackage(layer);
    } else if (keeping.on_server) {
      SaveLayerOnServer(layer, layer_name, saved_name);
    }
    return S_OK;
  } catch (const HrException& error) {
    // Cleared so that no token is reported for a layer that was not kept, not even the one the
    // request came with.
    saved_name.clear();
    return error.Code();
  }
}

// Called after the context is restored and the layer saved, so a package kept for a failed solve
// is already written when the process ends. Other failures simply return, and the server goes on.
void RZServer::EndProcessIfUnfit(HRESULT run, std::wstring_view layer_name) const {
  if (std::ranges::find(kStaleConnectionCodes, run) != std::end(kStaleConnectionCodes)) {
    FailFast(kStaleDataLogCode, Message::StaleDataConnections(layer_name));
  }
  if (run == E_OUTOFMEMORY) FailFast(kOutOfMemoryLogCode, Message::OutOfContiguousMemory(layer_name));
}

// The region's own server solves the request; its answer is this server's.
HRESULT RZServer::SolveRemotely(const std::wstring& layer_name, IRZServerSolverParams& parameters,
                                Ref<IRZServerSolverResults>& results) {
  HRESULT solved = E_FAIL;
  // Every exception is turned into a code, so that a remote failure takes one path: a log entry
  // and an error that name the layer and the code.
  try {
    solved = world_index_.GetRemoteServer(layer_name, host_.get())->Solve(&parameters, true, &results);
  } catch (...) {
    solved = HResultFromCurrentException();
  }
  if (Failed(solved) || !results) {
    // A call that succeeds but brings no answer is treated as E_FAIL, since the steps below read
    // from the results.
    if (!Failed(solved)) solved = E_FAIL;
    const std::wstring text = Message::RemoteSolveFailed(layer_name, static_cast<int32_t>(solved)) + ErrorInfoText();
    LogToHost(host_, ServerLogLevel::kError, kSolveLogSource, kRemoteSolveLogCode, text);
    return SetError(solved, text);
  }
  if (const Ref<Messages> messages = Get(results, &IRZServerSolverResults::get_SolveMessages)) {
    LogSolveMessages(*messages);
  }
  LogServiceUsage(layer_name, *results);
  return S_OK;
}

Ref<IRZContext> RZServer::ContextToSolve(const PublishedLayer& published, IRZServerSolverParams&,
                                         const std::wstring& token) {
  const Ref<IRZContext> original = Get(published.layer, &IRZLayer::get_Context);
  const Ref<NetworkDataset> network = Get(original, &IRZContext::get_NetworkDataset);
  // Without a token the solve gets a copy, so the rows that it loads and writes stay out of the
  // published original.
  if (token.empty()) return CopyOfContext(*original, *network);
  const Ref<IRZLayer> saved = OpenLayer(token);
  const Ref<IRZContext> context = Get(saved, &IRZLayer::get_Context);
  if (!context) throw HrException(kNullContext, Message::ContextIsNull);
  // A token made before the network was last built may name elements that are gone.
  const std::optional<int64_t> stamp = LayerTokenBuildStamp(token);
  // A token without a build stamp is refused as well, because its age cannot be told. With a stamp
  // of 150, a network built at 200 is refused; a stamp of 200 passes, as equal times mean the same
  // build.
  if (!stamp || network->BuildTime() > *stamp) {
    throw HrException(kTokenOlderThanNetwork, Message::TokenOlderThanNetwork(published.name));
  }
  Check(Require<IRZContextEdit>(context)->Bind(network, Make<Messages>()));
  return context;
}

// Loads the request into the context that the layer now holds, solves, writes directions and fills
// the answer. Failures return a code with no results, unless the client accepts partial results;
// then the answer is still built and carries the failed code and the messages.
HRESULT RZServer::ExecuteSolve(IRZLayer& layer, IRZServerSolverParams& parameters,
                               Ref<IRZServerSolverResults>& results) {
  PerformanceMetrics& metrics = GetPerformanceMetrics();
  metrics.Start(RequestStage::kUpdateContext);
  results.reset();
  const Ref<IRZContext> context = Get(&layer, &IRZLayer::get_Context);
  const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
  const auto messages = Make<Messages>();
  // Created before the locations are loaded, so that one limit covers loading, solving and
  // directions together.
  const Ref<SolveTimeLimit> time_limit = CreateSolveTimeLimit(*properties_, *solver, host_.get());
  const bool partial_results = Get(&parameters, &IRZServerSolverParams::get_ReturnPartialResultsOnError);
  const auto impl = Require<IRZServerSolverParamsImpl>(&parameters);
  const Ref<IUnknown> directions_output = Get(impl, &IRZServerSolverParamsImpl::GetDirectionsOutput);

  HRESULT outcome = impl->ValidateForSolve(&layer, host_, properties_, messages, time_limit);
  // Asked before the outcome is looked at, because an expired limit can show up as an ordinary
  // failure or cancellation. It ends the request even if partial results are wanted.
  if (time_limit->Expired()) return FailForSolveTime(kSolveTimeLogCode);
  metrics.End(RequestStage::kUpdateContext);
  metrics.SetLocationsLoaded(true);

  // With partial results a failed validation skips both the solve and the directions and goes
  // straight to the answer, with the error among its messages.
  if (Failed(outcome)) {
    AppendErrorToMessages(outcome, *messages, ErrorInfoText());
    if (!partial_results) return FailWithMessages(outcome, *messages);
  } else {
    metrics.Start(RequestStage::kSolve);
    bool partial = false;
    outcome = solver->Solve(context, messages, time_limit, &partial);
    metrics.End(RequestStage::kSolve);
    if (time_limit->Expired()) return FailForSolveTime(kSolveTimeAfterSolveLogCode);
    if (Failed(outcome)) {
      AppendErrorToMessages(outcome, *messages, ErrorInfoText());
      if (!partial_results) {
        LogSolveMessages(*messages);
        return FailWithMessages(outcome, *messages);
      }
    } else {
      LogSolveMessages(*messages);
      // Directions need a good solve and an output object in the parameters. If they fail, the
      // whole request fails, even where partial results were asked for.
      if (directions_output) {
        if (const HRESULT directions = GenerateDirections(context, time_limit, directions_output, *messages);
            directions != S_OK) {
          return directions;
        }
      }
    }
  }
  results = ResultsOfSolve(layer, *solver, parameters, {messages, outcome, directions_output});
  return S_OK;
}

// The log code tells whether time ran out before or after the solver was run; the client gets the
// same error in both cases.
HRESULT RZServer::FailForSolveTime(int32_t log_code) const {
  LogToHost(host_, ServerLogLevel::kFine, kSolveLogSource, log_code, Message::SolveTimeExceeded);
  return SetError(kSolveTimeExceeded, Message::SolveTimeExceeded);
}

HRESULT RZServer::GenerateDirections(const Ref<IRZContext>& context, const Ref<SolveTimeLimit>& time_limit,
                                     const Ref<IUnknown>& output, Messages& messages) {
  PerformanceMetrics& metrics = GetPerformanceMetrics();
  metrics.Start(RequestStage::kDirections);
  // The REST caller sets its options on this server object and not in the parameters, so they have
  // to be handed over here.
  if (rest_caller_times_solve_) {
    Check(Require<IRZDirectionsOutput>(output)->putref_RouteDataOptions(rest_output_options_));
  }
  // The directions get a list of their own, which joins the answer's messages only on success. On
  // failure the error alone is added to the solve's messages.
  const auto directions_messages = Make<Messages>();
  const HRESULT directions = directions_engine_->GenerateContextDirections(
      nullptr, context, time_limit, Require<IRZDirectionsOutput>(output), directions_messages);
  if (Failed(directions)) {
    // The time limit cancels the directions too, and the answer says so rather than that they were cancelled.
    if (time_limit->Expired()) return FailForSolveTime(kSolveTimeAfterSolveLogCode);
    AppendErrorToMessages(directions, messages, ErrorInfoText());
    return FailWithMessages(directions, messages);
  }
  messages.Append(*directions_messages);
  metrics.End(RequestStage::kDirections);
  return S_OK;
}

// Creates the answer class that belongs to the solver's kind and fills it from the layer, so it
// must run while the solved context is still attached. The outcome goes in as the solve error
// code, which SolvedWell reads afterwards to tell a partial answer from a good one.
Ref<IRZServerSolverResults> RZServer::ResultsOfSolve(IRZLayer& layer, IRZSolver& solver,
                                                     IRZServerSolverParams& parameters, const SolveAnswer& answer) {
  PerformanceMetrics& metrics = GetPerformanceMetrics();
  metrics.Start(RequestStage::kOutput);
  const auto results = Require<IRZServerSolverResultsImpl>(ZfCreateInstance(RequireKind(solver).results));
  Check(results->putref_SolveMessages(answer.messages));
  Check(results->put_SolveErrorCode(answer.outcome));
  if (Get(&parameters, &IRZServerSolverParams::get_ReturnMap)) {
    Check(results->putref_MapImage(ExportSolvedMap(layer, solver, parameters)));
  }
  Check(results->putref_LogHost(host_));
  Check(results->Fill(&layer, properties_, &parameters));
  if (answer.directions_output) Check(results->put_Directions(&parameters, answer.directions_output));
  metrics.End(RequestStage::kOutput);
  return Require<IRZServerSolverResults>(results);
}

// Null without a host, or when the host has none to give; callers pass the pointer on as it is.
Ref<carto::MapServer> RZServer::MapServer() const {
  Ref<carto::MapServer> server;
  if (host_) host_->get_MapServer(&server);
  return server;
}

Ref<IUnknown> RZServer::ExportSolvedMap(IRZLayer& layer, IRZSolver& solver, IRZServerSolverParams& parameters) {
  const std::wstring name = Get(&parameters, &IRZServerSolverParams::get_RZLayerName);
  // The published entry is needed for its map layer, the original in the service's map. A name
  // that is not found passes a null map layer instead of throwing.
  const auto published = std::ranges::find_if(
      layers_, [&](const PublishedLayer& candidate) { return EqualsNoCase(candidate.name, name); });
  // The solver may restyle the polygons of service areas to the solve; the picture is taken in that style, and the
  // layer keeps its own afterwards.
  Ref<carto::FeatureLayer> polygons;
  layer.get_SublayerForClass(L"SAPolygons", &polygons);
  // A copy by value, because CheckLayer may change the definition in place and a reference would
  // change with it. Layers without a sublayer for service area polygons have no style and skip the
  // check.
  const std::optional<carto::LayerDefinition> style = polygons ? std::optional(polygons->Definition()) : std::nullopt;
  bool restyled = false;
  if (style) Check(solver.CheckLayer(&layer, &restyled));
  const Ref<carto::MapServer> server = MapServer();
  const Ref<carto::MapImage> image =
      ExportMapImage({.layer = layer,
                      .name = name,
                      .map_layer = published != layers_.end() ? published->map_layer.get() : nullptr,
                      .server = server.get(),
                      .host = host_.get()},
                     parameters);
  if (restyled) polygons->Definition() = *style;
  return image;
}

void RZServer::LogSolveMessages(const Messages& messages) const {
  if (messages.empty() || !host_) return;
  Json list = Json::Array();
  for (const GPMessage& message : messages.All()) {
    // Figures would swell the log and are left out, though they still count towards the severity
    // taken below.
    if (IsFigureMessage(message)) continue;
    Json entry = Json::Object();
    entry.Set(L"type", static_cast<int32_t>(message.severity == Severity::kError     ? 2
                                            : message.severity == Severity::kWarning ? 1
                                                                                     : 0));
    entry.Set(L"description", message.text);
    entry.Set(L"code", message.code);
    list.Add(std::move(entry));
  }
  const std::wstring text = list.ToString();
  // An empty array prints as "[]", two characters, so this stops an entry when every message was a
  // figure.
  if (text.size() <= 2) return;
  const Severity worst = messages.MaxSeverity();
  const ServerLogLevel level = worst >= Severity::kError     ? ServerLogLevel::kError
                               : worst >= Severity::kWarning ? ServerLogLevel::kWarning
                                                             : ServerLogLevel::kInfo;
  host_->Log(level, kSolveLogSource, kSolveMessagesLogCode, text, -1);
}

// Reads the metering values from the answer and keeps them in the usage members, which are set
// even when the count is zero and nothing is logged.
void RZServer::LogServiceUsage(std::wstring_view layer_name, IRZServerSolverResults& results) {
  const auto impl = Require<IRZServerSolverResultsImpl>(&results);
  usage_value_ = Get(impl, &IRZServerSolverResultsImpl::get_MeteringCostUnits);
  usage_count_ = Get(impl, &IRZServerSolverResultsImpl::get_MeteringNumObjects);
  usage_text_ = Get(impl, &IRZServerSolverResultsImpl::get_MeteringTaskName);
  if (usage_count_ <= 0) return;
  // The part before the first underscore is dropped and the rest stays whole: "A_B_C" gives "B_C",
  // and a name without an underscore is used as it is. The logged task is then that name, the
  // provider and the metering task, joined by "::".
  const size_t underscore = layer_name.find(L'_');
  const std::wstring_view service =
      underscore == std::wstring_view::npos ? layer_name : layer_name.substr(underscore + 1);
  // The provider of a regional layer stands between the two.
  const std::wstring task = std::wstring(service) + L"::" + world_index_.ProviderOf(layer_name) + L"::" + usage_text_;
  LogToHost(host_, ServerLogLevel::kInfo, kSolveLogSource, kUsageLogCode, Message::ServiceUsage(usage_count_, task));
  GetPerformanceMetrics().SetNumObjects(usage_count_);
}

// Turns the messages into one error text. "Stop 1 is unlocated" and "No solution found." become
// "Stop 1 is unlocated.  No solution found." With nothing but figures the text is empty, and the
// code alone tells of the failure.
HRESULT RZServer::FailWithMessages(HRESULT code, const Messages& messages) const {
  std::wstring text;
  for (const GPMessage& message : messages.All()) {
    if (IsFigureMessage(message)) continue;
    if (!text.empty()) text += L"  ";
    text += WithFullStop(message.text);
  }
  return SetError(code, text);
}

// Does not return. The log entry is written first, while the process can still do so, then the
// host is told; abort covers a missing host and one whose FailFast comes back.
void RZServer::FailFast(int32_t code, const std::wstring& text) const {
  LogToHost(host_, ServerLogLevel::kError, kSolveLogSource, code, text);
  if (host_) host_->FailFast(text, code);
  std::abort();
}

}  // namespace kovu
